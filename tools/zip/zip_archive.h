// ZIP archives through libzip: opening, the member list, and writing a set of changes so that
// the old archive stays whole until the new one is complete.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zip/pack_jobs.h"

struct ZipMember {
  uint64_t Index = 0;    // libzip's index: central-directory order
  std::string Name;      // stored name, folders and "/" included
  std::string HostName;  // the name the archive holds it to be, in UTF-8 (as PKUNZIP writes it)
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;
  uint16_t Method = 0;
  uint32_t Crc = 0;
  uint32_t DosDateTime = 0;  // packed local DOS date (high word) and time (low word)
  bool IsFolder = false;     // stored name ends in "/"
  bool Encrypted = false;
  bool HasUnixTime = false;  // the extended-time field's modification time, UTC
  int64_t UnixTime = 0;
};

enum class ZipOpenMode { ReadOnly, Existing, CreateIfMissing };

// Opens an archive. On failure returns nullptr and a message ("not found", "damaged ...").
// An archive to be changed that has a stub in front keeps it: the new archive is written
// after it, offsets counted from the file's start. unadjusted: the bytes the old offsets
// did not count (0 for a regular archive).
zip_t* OpenZipArchive(const std::string& hostPath, ZipOpenMode mode, std::string& message,
                      uint64_t* unadjusted = nullptr);
std::vector<ZipMember> ListZipMembers(zip_t* archive);
// Fills the members' host names from the archive file's own directory (what PKUNZIP reads);
// where that does not list the same members, a member's host name is its stored name.
void TakeMemberHostNames(const std::string& hostPath, std::vector<ZipMember>& members);
std::string ZipArchiveComment(zip_t* archive);
// Text of libzip's last error on the archive.
std::string ZipErrorText(zip_t* archive);

// One file to put in the archive under its host name (UTF-8, or the host's bytes).
struct MemberAdd {
  std::string HostPath;
  std::string Name;
  uint32_t DosDateTime = 0;
  uint8_t DosAttributes = 0x20;
  int64_t ReplaceIndex = -1;  // member it replaces, or -1 for a new member; it takes Name
};

struct AddOutcome {
  bool Added = false;
  int ErrorNumber = 0;  // errno when the file could not be read
  uint16_t Method = 0;
  bool IsText = false;
  int Level = 0;
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;  // 0 when libzip compressed it while writing
};

struct ZipChanges {
  std::vector<MemberAdd> Adds;
  std::vector<uint64_t> Deletes;  // member indexes
  bool SetComment = false;
  std::string Comment;
  PackLevels Levels;
};

// Applies the changes and writes the archive (libzip builds it through SafeWrite, which puts
// it in place whole). Always consumes the handle. False with a message when
// nothing was written; then the old archive, if any, is untouched. Outcomes follow Adds.
bool WriteZipChanges(zip_t* archive, const std::string& hostPath, const ZipChanges& changes,
                     std::vector<AddOutcome>& outcomes, std::string& message);

// Deflate level for a compression factor 1 ... 4 (0: the default).
int LevelForFactor(int factor);
