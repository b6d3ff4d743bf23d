// Reading an archive's directory and trailers; extracting and testing members.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>
#include <vector>

#include "arc_archive.h"
#include "arc_io.h"

namespace arc {

namespace {

constexpr size_t kPkpakTail = PkpakTailLength;
constexpr size_t kPkpakSlot = PkpakSlotLength;

std::string TrimComment(const uint8_t* bytes, size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  // The text ends at the first NUL even if more bytes follow; trailing spaces go after that, so a
  // blank slot gives an empty string.
  size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// PAK records: FEh, type, u16 file number, u32 length, data; FEh 00h ends the list. A damaged
// list ends the reading of trailers, not of the archive.
void ReadPakRecords(int fd, uint64_t at, ArcDirectory& dir) {
  for (;;) {
    uint8_t bytes[PakRecordHeadLength];
    if (!ReadAt(fd, at, bytes, 2) || bytes[0] != PakRecordMarker) return;
    if (bytes[1] == 0) return;
    PakRecordHead head;
    if (!ReadAt(fd, at + 2, bytes + 2, PakRecordHeadLength - 2) || !DecodePakRecordHead(bytes, head)) return;
    TrailerRecord record;
    record.Type = head.Type;
    record.FileNumber = head.FileNumber;
    uint32_t length = head.Length;
    at += PakRecordHeadLength;
    if (length > dir.FileSize - std::min<uint64_t>(at, dir.FileSize)) return;
    record.Data.resize(length);
    if (length && !ReadAt(fd, at, record.Data.data(), length)) return;
    at += length;
    dir.Trailer = TrailerKind::Pak;
    size_t member = record.FileNumber;
    bool forMember = member >= 1 && member <= dir.Members.size();
    std::string text = record.Data;
    if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (record.Type == PakRemark && member == 0) {
      dir.ArchiveRemark = text;
    } else if (record.Type == PakRemark && forMember) {
      dir.Members[member - 1].EditNotes().Remark = text;
    } else if (record.Type == PakPath && forMember) {
      MemberNotes& notes = dir.Members[member - 1].EditNotes();
      notes.Path = text;
      notes.HasPath = true;
    } else {
      dir.OtherRecords.push_back(std::move(record));
    }
  }
}

// PKPAK comments: the file ends 'P' 'K' AAh 55h and the offset of a 32-byte descriptor; the
// archive comment is the 32 bytes before it, the members' comments 32-byte slots after it.
void ReadPkpakComments(int fd, uint64_t trailerStart, ArcDirectory& dir) {
  if (dir.FileSize < trailerStart + kPkpakTail) return;
  uint8_t tail[kPkpakTail];
  if (!ReadAt(fd, dir.FileSize - kPkpakTail, tail, kPkpakTail)) return;
  uint32_t descriptorOffset = 0;
  if (!DecodePkpakTail(tail, descriptorOffset)) return;
  uint64_t descriptor = descriptorOffset;
  uint64_t slotsEnd = descriptor + kPkpakSlot * (1 + dir.Members.size());
  if (descriptor < trailerStart + kPkpakSlot || slotsEnd > dir.FileSize - kPkpakTail) return;
  uint8_t slot[kPkpakSlot];
  if (!ReadAt(fd, descriptor - kPkpakSlot, slot, kPkpakSlot)) return;
  dir.Trailer = TrailerKind::Pkpak;
  dir.ArchiveComment = TrimComment(slot, kPkpakSlot);
  for (size_t i = 0; i < dir.Members.size(); ++i) {
    if (!ReadAt(fd, descriptor + kPkpakSlot * (1 + i), slot, kPkpakSlot)) return;
    std::string comment = TrimComment(slot, kPkpakSlot);
    if (!comment.empty()) dir.Members[i].EditNotes().Comment = std::move(comment);
  }
}

// The headers are read through a window of the file: a run of small members costs one read
// for many headers, a large one a read of its own.
class HeaderWindow {
 public:
  explicit HeaderWindow(int fd) : fd_(fd) {}
  // Up to size bytes at offset (fewer at the end of the file).
  bool Read(uint64_t offset, const uint8_t*& bytes, size_t size, size_t& got) {
    bool inside = offset >= start_ && offset - start_ < held_;
    // A window shorter than its room ends at the end of the file: nothing more to read.
    bool enough = inside && (offset - start_ + size <= held_ || held_ < sizeof window_);
    if (!enough) {
      if (!ReadUpTo(fd_, offset, window_, sizeof window_, held_)) return false;
      start_ = offset;
    }
    size_t from = static_cast<size_t>(offset - start_);
    got = std::min(size, held_ - from);
    bytes = window_ + from;
    return true;
  }

 private:
  int fd_;
  uint64_t start_ = 0;
  size_t held_ = 0;
  uint8_t window_[16 << 10];
};

ArcError ReadDirectory(int fd, ArcDirectory& dir, bool keepWholeMembers) {
  dir = ArcDirectory{};
  struct stat st;
  if (fstat(fd, &st) != 0) return ArcError::ReadFailed;
  dir.FileSize = static_cast<uint64_t>(st.st_size);
  // Room for as many members as the file could hold (up to 262,144): the list never grows by
  // copying, and the room no member fills is never touched, so it takes no memory.
  dir.Members.reserve(static_cast<size_t>(std::min<uint64_t>(dir.FileSize / kOldHeaderSize + 1, 1u << 18)));
  HeaderWindow window(fd);
  uint64_t at = 0;
  // The file ends inside the header or the data at `at`: what was read before stands, when asked.
  auto cut = [&](std::string name) {
    if (!keepWholeMembers) return ArcError::Truncated;
    dir.Cut = true;
    dir.CutAt = at;
    dir.CutName = std::move(name);
    dir.EndOffset = at;
    return ArcError::None;
  };
  for (;;) {
    const uint8_t* bytes = nullptr;
    size_t got = 0;  // the longest header at once
    if (!window.Read(at, bytes, kHeaderSize + ArcForeignExtra, got)) return ArcError::ReadFailed;
    if (got == 0) {
      if (at == 0) return ArcError::NotArchive;
      dir.EndOffset = dir.FileSize;  // no end marker: what was read stands
      return ArcError::None;
    }
    if (bytes[0] != kArcMarker) return at == 0 ? ArcError::NotArchive : ArcError::BadHeader;
    if (got < 2) return cut("");
    if (bytes[1] == MethodEnd) break;
    if (at == 0) dir.PakVersion2 = bytes[1] == MethodDistilled;
    ArcMember member;
    size_t size = DecodeArcHeader(bytes, got, member.Header);
    if (size != 0 && member.Header.Method >= ArcForeignMethods) size += ArcForeignExtra;
    if (size == 0 || got < size) return cut("");
    member.HeaderOffset = at;
    if (member.Header.CompressedSize > dir.FileSize - member.DataOffset()) return cut(member.Name());
    at = member.DataOffset() + member.Header.CompressedSize;
    dir.Members.push_back(std::move(member));
  }
  dir.HasEndMarker = true;
  dir.EndOffset = at;
  ReadPakRecords(fd, at + 2, dir);
  if (dir.Trailer == TrailerKind::None) ReadPkpakComments(fd, at + 2, dir);
  return ArcError::None;
}

std::string UpperPassword(std::string_view password) {
  std::string upper(password);
  // Only ASCII letters change, whatever the locale, which matches the upper-cased key that
  // SendEncodedMember expects.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Small members are read through a window of the archive, so that thousands of them cost a
// read per window instead of one each. A window belongs to its thread and to one opening of
// an archive: every open and close moves the count on, so that no window outlives its file.
constexpr size_t WindowBytes = 64 * 1024, WindowedReads = 16 * 1024;
std::atomic<uint64_t> Openings{0};

struct ReadWindow {
  const ArcArchive* Archive = nullptr;
  int Fd = -1;
  uint64_t Opening = 0, Start = 0;
  size_t Size = 0;
  std::vector<uint8_t> Bytes;
};

bool ReadMemberBytes(const ArcArchive& archive, uint64_t at, uint8_t* data, size_t want, size_t& got) {
  if (want > WindowedReads) return ReadUpTo(archive.Fd, at, data, want, got);
  thread_local ReadWindow window;
  uint64_t opening = Openings.load(std::memory_order_relaxed);
  bool inside = window.Archive == &archive && window.Fd == archive.Fd && window.Opening == opening &&
                at >= window.Start && at + want <= window.Start + window.Size;
  if (!inside) {
    window.Bytes.resize(WindowBytes);
    window.Archive = nullptr;
    if (!ReadUpTo(archive.Fd, at, window.Bytes.data(), WindowBytes, window.Size)) return false;
    window.Archive = &archive;
    window.Fd = archive.Fd;
    window.Opening = opening;
    window.Start = at;
  }
  got = static_cast<size_t>(std::min<uint64_t>(want, window.Start + window.Size - at));
  std::memcpy(data, window.Bytes.data() + (at - window.Start), got);
  return true;
}

}  // namespace

ArcError ReadArcArchive(const std::string& path, ArcDirectory& directory) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    directory = ArcDirectory{};
    return ArcError::OpenFailed;
  }
  ArcError error = ReadDirectory(fd, directory, false);
  close(fd);
  return error;
}

ArcError OpenArcArchive(const std::string& path, ArcArchive& archive, bool keepWholeMembers) {
  CloseArcArchive(archive);
  archive.Path = path;
  Openings.fetch_add(1, std::memory_order_relaxed);
  archive.Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (archive.Fd < 0) return ArcError::OpenFailed;
  ArcError error = ReadDirectory(archive.Fd, archive.Directory, keepWholeMembers);
  if (error != ArcError::None) CloseArcArchive(archive);
  return error;
}

void CloseArcArchive(ArcArchive& archive) {
  Openings.fetch_add(1, std::memory_order_relaxed);
  if (archive.Fd >= 0) close(archive.Fd);
  archive.Fd = -1;
  archive.Directory = ArcDirectory{};
}

ArcError ExtractMember(const ArcArchive& archive, size_t index, const ByteSink& sink, std::string_view password) {
  if (archive.Fd < 0 || index >= archive.Directory.Members.size()) return ArcError::ReadFailed;
  const ArcMember& member = archive.Directory.Members[index];
  if (!CanDecodeMethod(member.Header.Method)) return ArcError::UnknownMethod;
  std::string key = UpperPassword(password);
  uint64_t at = member.DataOffset(), left = member.Header.CompressedSize, done = 0;
  ByteSource source = [&](uint8_t* data, size_t size) -> long {
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, left));
    if (want == 0) return 0;
    size_t got = 0;
    if (!ReadMemberBytes(archive, at, data, want, got)) return -1;
    if (got == 0) return -1;  // the file shrank under us
    GarbleBytes(data, got, key, done);
    at += got;
    done += got;
    left -= got;
    return static_cast<long>(got);
  };
  DecodeResult result = DecodeMember(member.Header.Method, source, member.Header.OriginalSize, sink);
  if (result.Error != ArcError::None) return result.Error;
  if (result.Produced != member.Header.OriginalSize) return ArcError::SizeMismatch;
  if (result.Crc != member.Header.Crc) return ArcError::BadCrc;
  return ArcError::None;
}

ArcError ExtractMemberToFd(const ArcArchive& archive, size_t index, int fd, std::string_view password) {
  return ExtractMember(
      archive, index, [fd](const uint8_t* data, size_t size) { return WriteAll(fd, data, size); }, password);
}

ArcError ExtractMemberToStream(const ArcArchive& archive, size_t index, std::ostream& out, std::string_view password) {
  return ExtractMember(
      archive, index,
      [&out](const uint8_t* data, size_t size) {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
      },
      password);
}

ArcDecodedFile DecodeMemberToTemp(const ArcArchive& archive, size_t index, const std::string& hostPath,
                                  std::string_view password, SafeWriteTarget known, int folderFd,
                                  bool replaceCameSince) {
  ArcDecodedFile file;
  file.HostPath = hostPath;
  if (archive.Fd < 0 || index >= archive.Directory.Members.size()) {
    file.Error = ArcError::ReadFailed;
    return file;
  }
  // A new file loses nothing in a crash (the archive still holds it): only a replaced one
  // is synced before it takes the name.
  file.Output.sync = SafeWriteSync::WhenReplacing;
  file.Output.folderFd = folderFd;
  file.Output.replaceCameSince = replaceCameSince;
  if (!BeginSafeWrite(file.Output, hostPath, known)) {
    file.Error = ArcError::OpenFailed;
    return file;
  }
  file.Error = ExtractMemberToFd(archive, index, file.Output.fd, password);
  const MemberHeader& header = archive.Directory.Members[index].Header;
  if (file.Error == ArcError::None) SetFileTime(file.Output.fd, DosToHostTime(header.Date, header.Time));
  if (file.Error != ArcError::None) AbandonSafeWrite(file.Output);
  return file;
}

ArcError PlaceDecodedFile(ArcDecodedFile& file) {
  if (file.Output.fd < 0) return file.Error == ArcError::None ? ArcError::WriteFailed : file.Error;
  if (file.Error == ArcError::None && !CommitSafeWrite(file.Output))
    file.Error = errno == EEXIST && !file.Output.replaceCameSince ? ArcError::CameSince : ArcError::RenameFailed;
  AbandonSafeWrite(file.Output);
  return file.Error;
}

ArcError ExtractMemberToFile(const ArcArchive& archive, size_t index, const std::string& hostPath,
                             std::string_view password) {
  ArcDecodedFile file = DecodeMemberToTemp(archive, index, hostPath, password);
  return PlaceDecodedFile(file);
}

ArcError TestMember(const ArcArchive& archive, size_t index, std::string_view password) {
  return ExtractMember(
      archive, index, [](const uint8_t*, size_t) { return true; }, password);
}

}  // namespace arc
