/*
 * Turns a DOS path into a host path, then reads the folder's identity with one stat.
 */
#include "platform/host/dos_folder_id.h"

#include <sys/stat.h>

#include "platform/host/dos_drives.h"

bool DosFolderIdentity(const std::string& dosPath, DosFolderId& id) {
  std::string host;
  struct stat st {};
  // On any failure id keeps the caller's old value.
  if (DosToHostPath(dosPath, host, true) != 0 || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id = DosFolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}
