// The PAK system: one program adds and extracts; switches follow the command letter with
// slashes, and its own "m" letter moves files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ArchiverProfile;
extern const ArchiverProfile PakProfile;

// The " PAK Options " menu's item-text function.
std::string PakItemText(std::string_view text, std::int32_t key);
