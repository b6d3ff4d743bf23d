#include "zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>

#include "formats/zip_names.h"
#include "platform/host/safe_write.h"
#include "platform/host/dos_time.h"
#include "zip/zip_layout.h"
#include "zip/zip_safe_source.h"
#include "zip/zip_write_buffer.h"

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
  uint8_t Signature[4];  // "PK" 5 6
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
  w.followLink = true;
  if (!BeginSafeWrite(w, hostPath) || !SafeWriteBytes(w, &end, sizeof end) ||
      (length > 0 && !SafeWriteBytes(w, comment.data(), length)) || !CommitSafeWrite(w)) {
    message = std::string("cannot write the archive: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// An archive with bytes in front of its first record (a program stub) goes to libzip through
// this source: libzip reads the archive as its offsets count it (from shift on), and writes
// the new one after a copy of the stub, with every offset counted from the file's start, so
// the result is a regular archive that keeps its stub. The new file is unnamed until it is
// complete and synced, then renamed over the old one.
struct StubSource {
  std::string path;
  int fd = -1;              // the old archive
  uint64_t shift = 0;       // where libzip's offset 0 lies in the file
  uint64_t length = 0;      // bytes libzip sees
  uint64_t stubLength = 0;  // bytes copied in front of the new archive
  uint64_t position = 0;
  SafeWrite out;              // the new archive
  ArchiveWriteBuffer buffer;  // its bytes on their way, from the stub's end on
  zip_error_t error;
};

// Copies the first stubLength bytes of the old file in pieces of 64 KiB: 150000 bytes go as 65536,
// 65536 and 18928. The input's size is shift + length, the whole old file, because the stub lies
// outside the part libzip sees.
bool CopyStub(StubSource& s) {
  std::vector<uint8_t> buffer(1 << 16);
  for (uint64_t done = 0; done < s.stubLength;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), s.stubLength - done));
    ZipInput input{s.fd, nullptr, s.shift + s.length, 0};
    if (!ReadZipInput(input, done, buffer.data(), n) || !SafeWriteBytes(s.out, buffer.data(), n)) return false;
    done += n;
  }
  return true;
}

// The new archive goes through the one replace-by-rename: unnamed until complete and synced.
bool BeginStubWrite(StubSource& s) {
  s.out.followLink = true;
  if (!BeginSafeWrite(s.out, s.path)) return false;
  if (CopyStub(s)) {
    StartArchiveBuffer(s.buffer, s.stubLength);
    return true;
  }
  int saved = errno;
  AbandonSafeWrite(s.out);
  errno = saved;
  return false;
}

bool CommitStubWrite(StubSource& s) { return FlushArchiveBuffer(s.out, s.buffer) && CommitSafeWrite(s.out); }

void RollbackStubWrite(StubSource& s) {
  StartArchiveBuffer(s.buffer, 0);
  if (s.out.fd >= 0) AbandonSafeWrite(s.out);
}

zip_int64_t StubSourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* s = static_cast<StubSource*>(userdata);
  auto fail = [&](int code) -> zip_int64_t {
    zip_error_set(&s->error, code, errno);
    return -1;
  };
  switch (cmd) {
    case ZIP_SOURCE_OPEN: s->position = 0; return 0;
    case ZIP_SOURCE_READ: {
      uint64_t n = std::min<uint64_t>(length, s->length - std::min(s->position, s->length));
      ZipInput input{s->fd, nullptr, s->shift + s->length, 0};
      if (n > 0 && !ReadZipInput(input, s->shift + s->position, data, static_cast<size_t>(n))) return fail(ZIP_ER_READ);
      s->position += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t at = zip_source_seek_compute_offset(s->position, s->length, data, length, &s->error);
      if (at < 0) return -1;
      s->position = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s->position);
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = s->length;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE: return BeginStubWrite(*s) ? 0 : fail(ZIP_ER_TMPOPEN);
    case ZIP_SOURCE_WRITE: {
      return BufferArchiveBytes(s->out, s->buffer, data, length) ? static_cast<zip_int64_t>(length)
                                                                 : fail(ZIP_ER_WRITE);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      // Offsets of the new archive are file positions: the stub counts.
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &s->error);
      if (args == nullptr) return -1;
      return SeekArchiveBuffer(s->buffer, args->offset, args->whence) ? 0 : fail(ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(s->buffer.position);
    case ZIP_SOURCE_COMMIT_WRITE: return CommitStubWrite(*s) ? 0 : fail(ZIP_ER_RENAME);
    case ZIP_SOURCE_ROLLBACK_WRITE: RollbackStubWrite(*s); return 0;
    case ZIP_SOURCE_REMOVE: return unlink(s->path.c_str()) == 0 ? 0 : fail(ZIP_ER_REMOVE);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
      RollbackStubWrite(*s);
      if (s->fd >= 0) close(s->fd);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_STAT,
          ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
          ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

enum class StubKind { None, Stub, Misplaced };

// The stub of an existing archive: the bytes before its first record, as the directory tells.
// None when there are none or the archive cannot be read this way (libzip then judges it);
// Misplaced when a member is not where the shifted offsets say (libzip could not copy it).
StubKind FindStub(const std::string& hostPath, uint64_t& shift, uint64_t& stubLength, uint64_t& size) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return StubKind::None;
  StubKind found = StubKind::None;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ZipInput input = FileInput(fd, static_cast<uint64_t>(st.st_size));
    ZipLayout layout;
    std::string problem;
    if (ReadZipLayout(input, layout, problem) == ZipLayoutStatus::Ok) {
      // Starting from the directory's own offset gives a sound minimum even for an archive without
      // members.
      uint64_t first = layout.DirectoryStart - layout.Shift;
      for (const ZipEntry& e : layout.Entries) first = std::min(first, e.LocalOffset);
      shift = layout.Shift;
      // Covers both ways of counting. Offsets that ignore a 1000-byte stub give shift 1000 and
      // first 0; offsets that include it give shift 0 and first 1000. Either way stubLength is
      // 1000.
      stubLength = layout.Shift + first;
      size = input.size;
      found = stubLength > 0 ? StubKind::Stub : StubKind::None;
      for (const ZipEntry& e : layout.Entries) {
        if (found != StubKind::Stub) break;
        if (!LocalHeaderInPlace(input, layout, e)) found = StubKind::Misplaced;
      }
    }
  }
  close(fd);
  return found;
}

// A host name beyond ASCII is stored as UTF-8 with the UTF-8 flag (libzip sets it for a name
// it is told is UTF-8); bytes that are not UTF-8 are stored as they are.
zip_flags_t NameEncoding(const std::string& name) { return IsUtf8Text(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW; }

}  // namespace

// Entry 0 is the level for no switch, the same 6 as factor 2; factor 3 gives 8. Anything outside 0
// to 4 also falls back to 6.
int LevelForFactor(int factor) {
  static constexpr int Levels[] = {6, 1, 6, 8, 9};
  return factor >= 0 && factor <= 4 ? Levels[factor] : 6;
}

// Returns null with message set when the archive cannot be opened. unadjusted receives the shift,
// not the stub length, so it stays 0 for a stub that the offsets already include.
zip_t* OpenZipArchive(const std::string& hostPath, ZipOpenMode mode, std::string& message, uint64_t* unadjusted) {
  if (unadjusted != nullptr) *unadjusted = 0;
  uint64_t shift = 0, stubLength = 0, size = 0;
  // Reading needs no stub handling of its own, so only the modes that may rewrite the file look
  // for one.
  StubKind stub = mode == ZipOpenMode::ReadOnly ? StubKind::None : FindStub(hostPath, shift, stubLength, size);
  if (stub == StubKind::Misplaced) {
    message = "its members are not where its directory says; it is not changed";
    return nullptr;
  }
  if (stub == StubKind::Stub) {
    auto* state = new StubSource;
    state->path = hostPath;
    state->fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    state->shift = shift;
    state->length = size - shift;
    state->stubLength = stubLength;
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = state->fd >= 0 ? zip_source_function_create(StubSourceCallback, state, &error) : nullptr;
    zip_t* archive = source != nullptr ? zip_open_from_source(source, 0, &error) : nullptr;
    if (archive == nullptr) {
      message = OpenErrorText(zip_error_code_zip(&error));
      // Once the source exists it owns state, and freeing it runs the FREE command, which deletes
      // state. Before that, state must be taken apart by hand; doing both would free it twice.
      // After a successful open the archive owns the source.
      if (source != nullptr) {
        zip_source_free(source);
      } else {
        if (state->fd >= 0) close(state->fd);
        zip_error_fini(&state->error);
        delete state;
      }
    } else if (unadjusted != nullptr) {
      *unadjusted = shift;
    }
    zip_error_fini(&error);
    return archive;
  }
  int flags = mode == ZipOpenMode::ReadOnly ? ZIP_RDONLY : (mode == ZipOpenMode::CreateIfMissing ? ZIP_CREATE : 0);
  int code = 0;
  zip_t* archive = mode == ZipOpenMode::ReadOnly ? zip_open(hostPath.c_str(), flags, &code)
                                                 : OpenZipForChanges(hostPath, flags, code);
  if (archive == nullptr) message = OpenErrorText(code);
  return archive;
}

namespace {

bool MemberExtendedTime(zip_t* archive, zip_uint64_t index, uint32_t dosDateTime, int64_t& time) {
  zip_uint16_t length = 0;
  const zip_uint8_t* field = zip_file_extra_field_get_by_id(archive, index, ExtendedTimeId, 0, &length, ZIP_FL_CENTRAL);
  return field != nullptr &&
         ExtendedTimeFromField(std::string_view(reinterpret_cast<const char*>(field), length), dosDateTime, time);
}

// Extra fields that describe the file a member was made from (its times, its owner): those of
// a replaced member told of the old file, and readers that know them would give it the old time.
constexpr zip_uint16_t FileFieldIds[] = {
    ExtendedTimeId,
    0x5855,  // Info-ZIP Unix, old form: times and owner
    0x7855,  // Info-ZIP Unix owner
    0x7875,  // Info-ZIP Unix owner, new form
    0x000a,  // NTFS times
    0x000d,  // PKWARE Unix: times and owner
};

// The member's extra fields tell of the file just read: its modification time in an extended-
// time field (UTC), in both headers, and nothing of any older file.
void SetFileTimeFields(zip_t* archive, zip_uint64_t at, bool timeKnown, int64_t hostTime) {
  for (zip_uint16_t id : FileFieldIds)
    zip_file_extra_field_delete_by_id(archive, at, id, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
  // 32 bits hold 1901 to 2038 read as signed; to 2106 unsigned, as readers take them when the
  // DOS date says so.
  if (!timeKnown || hostTime < INT32_MIN || hostTime > static_cast<int64_t>(UINT32_MAX)) return;
  const uint32_t raw = static_cast<uint32_t>(hostTime);
  const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(raw), static_cast<zip_uint8_t>(raw >> 8),
                                static_cast<zip_uint8_t>(raw >> 16), static_cast<zip_uint8_t>(raw >> 24)};
  zip_file_extra_field_set(archive, at, ExtendedTimeId, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                           ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
}

}  // namespace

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
    m.HasUnixTime = MemberExtendedTime(archive, m.Index, m.DosDateTime, m.UnixTime);
    members.push_back(std::move(m));
  }
  return members;
}

void TakeMemberHostNames(const std::string& hostPath, std::vector<ZipMember>& members) {
  for (ZipMember& m : members) m.HostName = m.Name;
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return;
  ZipLayout layout;
  std::string problem;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ReadZipLayout(FileInput(fd, static_cast<uint64_t>(st.st_size)), layout, problem) == ZipLayoutStatus::Ok &&
      layout.Entries.size() == members.size()) {
    bool same = true;
    for (size_t i = 0; i < members.size() && same; ++i) same = EntryName(layout, layout.Entries[i]) == members[i].Name;
    for (size_t i = 0; i < members.size() && same; ++i) members[i].HostName = EntryHostName(layout, layout.Entries[i]);
  }
  close(fd);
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
  if (changes.SetComment && zip_set_archive_comment(archive, changes.Comment.data(),
                                                    static_cast<zip_uint16_t>(changes.Comment.size())) != 0) {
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
    // Unix permissions ride in the high half, as Info-ZIP writes them; every DOS reader still
    // finds its attribute bits in the low byte.
    const bool unixMode = S_ISREG(job.hostMode);
    const uint32_t external = (unixMode ? (job.hostMode & 0xFFFF) << 16 : 0) | add.DosAttributes;
    const uint8_t madeBy = unixMode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS;
    zip_source_t* source = job.inMemory ? MakePackedSource(archive, pool, i, external, madeBy)
                                        : MakeStreamedSource(archive, pool, i, external, madeBy);
    if (source == nullptr) {
      failed = true;
      break;
    }
    zip_int64_t index = add.ReplaceIndex;
    const zip_flags_t encoding = NameEncoding(add.Name);
    if (index >= 0) {
      if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) index = -1;
      // A member stored under a DOS name takes the file's own name.
      const char* old = index >= 0 ? zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW) : nullptr;
      if (old != nullptr && add.Name != old)
        zip_file_rename(archive, static_cast<zip_uint64_t>(index), add.Name.c_str(), encoding);
    } else {
      index = zip_file_add(archive, add.Name.c_str(), source, encoding);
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
    zip_file_set_external_attributes(archive, at, 0, madeBy, external);
    SetFileTimeFields(archive, at, job.hostMode != 0, job.hostTime);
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
