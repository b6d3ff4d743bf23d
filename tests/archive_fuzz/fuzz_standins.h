// The in-memory archive file behind the fuzz targets' DOS calls.
#pragma once

#include <cstddef>
#include <cstdint>

void SetFuzzFile(const std::uint8_t* data, std::size_t size);
bool FuzzFileOpen();  // a reader left its file open
