// A ZIP archive opened for changes whose new version is written through SafeWrite: libzip
// builds it in an unnamed temporary file that takes the archive's name only when complete,
// so that a kill at any moment leaves the old archive or the new one, and nothing else.
#pragma once

#include <zip.h>

#include <string>

// As zip_open with flags 0 or ZIP_CREATE; nullptr with libzip's error code on failure.
zip_t* OpenZipForChanges(const std::string& hostPath, int flags, int& code);
