// The printed member list of the archive shown in the contents viewer: pages of 57 lines on
// the first parallel printer, each with a heading, up to 50 member lines and a page number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/dos_time.h"

// Prints members 1 to memberCount of the MemberTable in their present (viewer) order. A printer
// that is not ready (status other than 90h) makes it do nothing; write errors are ignored.
// The ZIP line layout is chosen when the path contains ".ZIP" (in capitals), else the ARC/PAK one.
void PrintArchiveListing(const std::string& archivePath, std::uint16_t memberCount);

// "07/04/1989  14:05:09": the heading's date-time text for a moment of the clock.
std::string ListingDateTimeText(const DosDateTime& now);
