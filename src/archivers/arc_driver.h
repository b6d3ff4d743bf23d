// The ARC-format drivers: ARC, one program for adding and extracting, and ARCA/ARCE, which add
// and extract with two. Each takes the left window's entry count.
#pragma once

#include <cstdint>

void ArcAdd(std::uint16_t entryCount);
void ArcExtract(std::uint16_t entryCount);
void ArcaAdd(std::uint16_t entryCount);
void ArceExtract(std::uint16_t entryCount);
