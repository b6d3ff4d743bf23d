// Entries of a central directory that share bytes: several entries pointing at one local
// member, or one member's header inside another's data, make a small archive unpack to any
// size (a zip bomb) or give one member's bytes under another's name. Every member is read
// only where no other entry claims its bytes.
#pragma once

#include <vector>

#include "zip/zip_layout.h"

// For each entry, true when its local header and data overlap another entry's. An entry is
// taken to hold at least its fixed local header and its compressed data from its recorded
// offset (its local name and extra field, and a data descriptor, may only add to that), so
// an archive whose members follow one another is never flagged, wherever it was shifted.
std::vector<bool> FindOverlappingEntries(const ZipEntries& entries);
