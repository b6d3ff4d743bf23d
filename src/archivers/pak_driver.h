// The PAK driver: one program adds and extracts; switches follow the command letter with
// slashes. Each takes the left window's entry count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void PakAdd(std::uint16_t entryCount);
void PakExtract(std::uint16_t entryCount);

// The " PAK Options " menu's item-text function.
std::string PakItemText(std::string_view text, std::int32_t key);
