// The reader a panel command uses for an archive: by the file's extension.
#pragma once

#include <cstdint>
#include <string>

// ReadZipDirectory for the extension "ZIP", otherwise ReadArcDirectory, and for a file that is
// no ARC or PAK archive ReadOtherDirectory (by its content); the same result.
std::int16_t ReadArchiveDirectory(const std::string& path);

// The archive system of the archive's own kind, which can always show its members: PKZIP for
// the extension "ZIP", PAK for "PAK", ARC for any other (ArchiveSystem numbers).
std::uint8_t OwnArchiveSystem(const std::string& path);

// True when the archive system (ArchiveSystem number) can extract from the archive: PKZIP only a
// ZIP, PAK only from PAK among the others, any system but PKZIP from the rest.
bool SystemExtracts(std::uint8_t system, const std::string& path);
