#include "zip/zip_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>

#include "common/safe_write.h"
#include "platform/host/dos_time.h"
#include "zip/zip_safe_source.h"

namespace {

constexpr uint64_t PackMemoryBudget = 1ull << 30;

std::string OpenErrorText(int code) {
  switch (code) {
    case ZIP_ER_NOENT: return "archive not found";
    case ZIP_ER_NOZIP: return "not a ZIP archive";
    case ZIP_ER_INCONS: return "archive is damaged";
    case ZIP_ER_MEMORY: return "not enough memory";
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      return text;
    }
  }
}

#pragma pack(push, 1)
// End of central directory record, little-endian as stored (x86 order).
struct ZipEndRecord {
  uint8_t Signature[4];      // "PK" 5 6
  uint16_t DiskNumber;
  uint16_t DirectoryDisk;
  uint16_t DiskEntries;
  uint16_t TotalEntries;
  uint32_t DirectorySize;
  uint32_t DirectoryOffset;
  uint16_t CommentLength;
};
#pragma pack(pop)
static_assert(sizeof(ZipEndRecord) == 22);
static_assert(offsetof(ZipEndRecord, DirectoryOffset) == 16);
static_assert(offsetof(ZipEndRecord, CommentLength) == 20);

// An archive whose last member was deleted: the end record alone (libzip would remove the
// file instead; the archive and its comment stay, as DOS archivers leave them).
bool WriteEmptyArchive(const std::string& hostPath, const std::string& comment, std::string& message) {
  size_t length = std::min<size_t>(comment.size(), 0xFFFF);
  ZipEndRecord end{{'P', 'K', 5, 6}, 0, 0, 0, 0, 0, 0, static_cast<uint16_t>(length)};
  SafeWrite w;
  if (!BeginSafeWrite(w, hostPath) || !SafeWriteBytes(w, &end, sizeof end) ||
      (length > 0 && !SafeWriteBytes(w, comment.data(), length)) || !CommitSafeWrite(w)) {
    message = std::string("cannot write the archive: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int LevelForFactor(int factor) {
  static constexpr int Levels[] = {6, 1, 6, 8, 9};
  return factor >= 0 && factor <= 4 ? Levels[factor] : 6;
}

zip_t* OpenZipArchive(const std::string& hostPath, ZipOpenMode mode, std::string& message) {
  int flags = mode == ZipOpenMode::ReadOnly ? ZIP_RDONLY : (mode == ZipOpenMode::CreateIfMissing ? ZIP_CREATE : 0);
  int code = 0;
  zip_t* archive = mode == ZipOpenMode::ReadOnly ? zip_open(hostPath.c_str(), flags, &code)
                                                 : OpenZipForChanges(hostPath, flags, code);
  if (archive == nullptr) message = OpenErrorText(code);
  return archive;
}

std::vector<ZipMember> ListZipMembers(zip_t* archive) {
  std::vector<ZipMember> members;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
    ZipMember m;
    m.Index = static_cast<uint64_t>(i);
    m.Name = (st.valid & ZIP_STAT_NAME) ? st.name : "";
    m.Size = st.size;
    m.CompressedSize = st.comp_size;
    m.Method = st.comp_method;
    m.Crc = st.crc;
    m.DosDateTime = (st.valid & ZIP_STAT_MTIME) ? DosTimeFromHost(st.mtime) : 0;
    m.IsFolder = !m.Name.empty() && m.Name.back() == '/';
    m.Encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    members.push_back(std::move(m));
  }
  return members;
}

std::string ZipArchiveComment(zip_t* archive) {
  int length = 0;
  const char* text = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
  return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::string ZipErrorText(zip_t* archive) { return zip_strerror(archive); }

bool WriteZipChanges(zip_t* archive, const std::string& hostPath, const ZipChanges& changes,
                     std::vector<AddOutcome>& outcomes, std::string& message) {
  outcomes.assign(changes.Adds.size(), AddOutcome{});
  const std::string originalComment = ZipArchiveComment(archive);
  uint64_t survivors = static_cast<uint64_t>(zip_get_num_entries(archive, 0));
  for (uint64_t index : changes.Deletes) {
    if (zip_delete(archive, index) == 0) --survivors;
  }
  if (changes.SetComment &&
      zip_set_archive_comment(archive, changes.Comment.data(), static_cast<zip_uint16_t>(changes.Comment.size())) != 0) {
    message = ZipErrorText(archive);
    zip_discard(archive);
    return false;
  }

  PackPool pool;
  pool.levels = changes.Levels;
  pool.memoryBudget = PackMemoryBudget;
  for (const MemberAdd& add : changes.Adds) {
    PackJob job;
    job.hostPath = add.HostPath;
    pool.jobs.push_back(std::move(job));
  }
  StartPackPool(pool, UsableProcessors());

  bool failed = false;
  for (size_t i = 0; i < changes.Adds.size() && !failed; ++i) {
    const MemberAdd& add = changes.Adds[i];
    PackJob& job = WaitForJob(pool, i);
    AddOutcome& outcome = outcomes[i];
    outcome.ErrorNumber = job.errorNumber;
    if (job.errorNumber != 0) continue;  // unreadable: the old member, if any, stays
    zip_source_t* source = job.inMemory ? MakePackedSource(archive, pool, i, add.DosAttributes)
                                        : zip_source_file(archive, add.HostPath.c_str(), 0, -1);
    if (source == nullptr) {
      failed = true;
      break;
    }
    zip_int64_t index = add.ReplaceIndex;
    if (index >= 0) {
      if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) index = -1;
    } else {
      index = zip_file_add(archive, add.Name.c_str(), source, ZIP_FL_ENC_CP437);
    }
    if (index < 0) {
      zip_source_free(source);
      failed = true;
      break;
    }
    auto at = static_cast<zip_uint64_t>(index);
    uint16_t method = job.inMemory ? job.method : ZIP_CM_DEFLATE;
    zip_set_file_compression(archive, at, method, method == ZIP_CM_DEFLATE ? static_cast<zip_uint32_t>(job.level) : 0);
    zip_file_set_dostime(archive, at, static_cast<zip_uint16_t>(add.DosDateTime & 0xFFFF),
                         static_cast<zip_uint16_t>(add.DosDateTime >> 16), 0);
    zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, add.DosAttributes);
    if (add.ReplaceIndex < 0) ++survivors;
    outcome.Added = true;
    outcome.Method = method;
    outcome.IsText = job.isText;
    outcome.Level = job.level;
    outcome.Size = job.inMemory ? job.size : 0;
    outcome.CompressedSize = job.inMemory ? job.data.size() : 0;
  }
  if (failed) {
    message = ZipErrorText(archive);
    zip_discard(archive);
    StopPackPool(pool);
    return false;
  }

  if (survivors == 0) {
    zip_discard(archive);
    StopPackPool(pool);
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return true;  // nothing was there, nothing is made
    return WriteEmptyArchive(hostPath, changes.SetComment ? changes.Comment : originalComment, message);
  }
  bool written = zip_close(archive) == 0;
  if (!written) {
    message = ZipErrorText(archive);
    zip_discard(archive);
  }
  StopPackPool(pool);
  if (!written) {
    for (AddOutcome& outcome : outcomes) outcome.Added = false;
  }
  return written;
}
