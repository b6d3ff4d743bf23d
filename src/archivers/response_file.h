// The response file "KSTRRESP.$!$": the tagged names, one per CR LF line, for an archiver that
// reads them with "@", and the runner that writes it, runs the command and deletes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

constexpr const char* ResponseFileName = "KSTRRESP.$!$";

// Full path of the response file. Fixed once, from the left window's directory when the main
// loop starts; it does not follow later changes of directory.
extern PString<79> ResponseFile;
void FixResponseFilePath();

// The command with the names of the tagged files (positions 1 to count of the left list) or
// members (of the member table) in the response file. PKZIP with "-i" runs the command alone,
// so that the archiver picks the changed files; a command with "-vc" runs once per tagged file.
// When the file cannot be made, the error box shows 0x9900 and nothing runs.
void RunWithResponseFile(std::string_view command, std::uint16_t count, bool members, bool deleting);
