// The reader a panel command uses for an archive: by the file's extension.
#pragma once

#include <cstdint>
#include <string>

// ReadZipDirectory for the extension "ZIP", otherwise ReadArcDirectory; the same result.
std::int16_t ReadArchiveDirectory(const std::string& path);
