// Writing archives: the plan, encoding one file with the smallest method, and the commit that
// builds the new archive beside the old one and renames it into place.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arc_archive.h"
#include "arc_io.h"
#include "arc_member_encode.h"
#include "arc_parallel_encode.h"

namespace arc {

namespace {

// Turns a plan, an ordered list of old members to keep and host files to add, into an archive. A
// plan starts empty or from an open archive, is edited by name, and is then committed: old members
// are copied as stored, new ones come encoded from the worker threads, and the end marker and
// trailers follow. All of it passes through one buffered writer into a temporary file that takes
// the archive's name only after every step succeeded. Trailer positions depend on a running count
// of the bytes written, so each path that writes a member must also count it.
constexpr size_t kCopyBlock = 256 * 1024;
constexpr uint8_t kPakRecordMarker = 0xFE;
constexpr size_t kPkpakSlot = 32;
std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A buffered writer on a descriptor that remembers a failure.
class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) { buffer_.reserve(kCopyBlock); }
  bool Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A large block skips the buffer, but what is already buffered must go out first to keep the
    // order. If that flush fails, the code below ends in a second Flush, which reports the
    // failure.
    if (size >= kCopyBlock && Flush()) {
      if (!WriteAll(fd_, bytes, size)) failed_ = true;
      return !failed_;
    }
    // True from here means only that the bytes are buffered; a disk error may show up in a later
    // call. Nothing flushes on destruction, so the owner must end with Flush.
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= kCopyBlock) return Flush();
    return !failed_;
  }
  bool Flush() {
    if (!failed_ && !buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
    // Cleared after a failure too, so a caller that keeps writing does not grow the buffer without
    // end.
    buffer_.clear();
    return !failed_;
  }
  ByteSink Sink() {
    return [this](const uint8_t* data, size_t size) { return Write(data, size); };
  }

 private:
  int fd_;
  bool failed_ = false;
  std::vector<uint8_t> buffer_;
};

// Numbers go out low byte first: file number 1 with 300 bytes of data gives 01 00, then 2C 01 00
// 00. File number 0 stands for the archive itself.
bool WriteRecord(FdWriter& out, uint8_t type, size_t fileNumber, std::string_view data) {
  uint8_t head[8] = {kPakRecordMarker, type, static_cast<uint8_t>(fileNumber), static_cast<uint8_t>(fileNumber >> 8)};
  uint32_t length = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return out.Write(head, sizeof head) && out.Write(data.data(), data.size());
}

bool WriteSlot(FdWriter& out, std::string_view text) {
  uint8_t slot[kPkpakSlot];
  std::memset(slot, ' ', sizeof slot);
  // Longer text is cut at 32 bytes; shorter text keeps the spaces as padding, which the reader
  // trims again.
  std::memcpy(slot, text.data(), std::min(text.size(), sizeof slot));
  return out.Write(slot, sizeof slot);
}

bool WriteTrailers(const ArcWritePlan& plan, FdWriter& out, uint64_t trailerStart) {
  if (plan.Trailer == TrailerKind::Pak) {
    if (!plan.ArchiveRemark.empty() && !WriteRecord(out, PakRemark, 0, plan.ArchiveRemark)) return false;
    for (const TrailerRecord& record : plan.OtherRecords)
      if (!WriteRecord(out, record.Type, record.FileNumber, record.Data)) return false;
    // File numbers are positions in the new plan, counted from 1, so these records are built
    // afresh from the entries and stay right after members were added, removed or moved.
    for (size_t i = 0; i < plan.Entries.size(); ++i) {
      const ArcWriteEntry& entry = plan.Entries[i];
      if (!entry.Remark.empty() && !WriteRecord(out, PakRemark, i + 1, entry.Remark)) return false;
      if ((entry.HasPath || plan.PakVersion2) && !WriteRecord(out, PakPath, i + 1, entry.Path)) return false;
    }
    const uint8_t end[2] = {kPakRecordMarker, 0};
    return out.Write(end, sizeof end);
  }
  if (plan.Trailer == TrailerKind::Pkpak) {
    bool any = !plan.ArchiveComment.empty();
    for (const ArcWriteEntry& entry : plan.Entries) any = any || !entry.Comment.empty();
    if (!any) return true;
    // With trailerStart 1000 the archive comment lies at 1000, the descriptor at 1032 and the
    // members' slots at 1064, 1096 and so on; the tail stores 1032 as 08 04 00 00.
    uint64_t descriptor = trailerStart + kPkpakSlot;
    uint8_t zeros[kPkpakSlot] = {};
    if (!WriteSlot(out, plan.ArchiveComment) || !out.Write(zeros, sizeof zeros)) return false;
    // An entry without a comment still gets a blank slot, because only its position ties a slot to
    // its member.
    for (const ArcWriteEntry& entry : plan.Entries)
      if (!WriteSlot(out, entry.Comment)) return false;
    uint8_t tail[8] = {'P', 'K', 0xAA, 0x55};
    for (int i = 0; i < 4; ++i) tail[4 + i] = static_cast<uint8_t>(descriptor >> (8 * i));
    return out.Write(tail, sizeof tail);
  }
  return true;
}

// Copies an old member: header (method 1's short header becomes a full method 2 header, the
// form every directory walker reads) and data, unchanged.
ArcError CopyOldMember(const ArcArchive& old, const ArcMember& member, FdWriter& out, MemberHeader& written) {
  written = member.Header;
  if (written.Method == MethodStoredOld) {
    written.Method = MethodStored;
    // Stored data is as long unpacked as packed, so the size the full header needs is known
    // without decoding.
    written.OriginalSize = written.CompressedSize;
    uint8_t bytes[kHeaderSize];
    if (!out.Write(bytes, EncodeMemberHeader(written, bytes))) return ArcError::WriteFailed;
  } else {
    // The header as stored, with whatever a foreign variant keeps beyond the 29 bytes.
    std::vector<uint8_t> raw(member.DataOffset() - member.HeaderOffset);
    if (!ReadAt(old.Fd, member.HeaderOffset, raw.data(), raw.size())) return ArcError::Truncated;
    if (!out.Write(raw.data(), raw.size())) return ArcError::WriteFailed;
  }
  // The data go across in blocks without being decoded, so a garbled member stays garbled under
  // its old password and memory use does not depend on its size.
  std::vector<uint8_t> block(kCopyBlock);
  uint64_t at = member.DataOffset(), left = member.Header.CompressedSize;
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    if (!ReadAt(old.Fd, at, block.data(), want)) return ArcError::Truncated;
    if (!out.Write(block.data(), want)) return ArcError::WriteFailed;
    at += want;
    left -= want;
  }
  return ArcError::None;
}

}  // namespace

ArcError EncodeFileMember(const std::string& hostPath, MemberHeader& header, unsigned methods,
                          std::string_view password, const ByteSink& sink) {
  EncodedMember member;
  member.Header = header;
  EncodeMember(hostPath, methods, member);
  // Copied back before sending, so the caller has the header even when the sink refuses the data.
  header = member.Header;
  return SendEncodedMember(member, UpperText(password), sink);
}

// Each member becomes an entry that refers to the old archive by index, so the plan can be
// reordered freely but must be committed with this same archive, unchanged. Unrecognised records
// tied to one member are left out; remarks, paths and comments travel in the entries.
ArcWritePlan PlanFromArchive(const ArcArchive& old) {
  ArcWritePlan plan;
  const ArcDirectory& dir = old.Directory;
  plan.Trailer = dir.Trailer;
  plan.ArchiveRemark = dir.ArchiveRemark;
  plan.ArchiveComment = dir.ArchiveComment;
  plan.PakVersion2 = dir.PakVersion2;
  // Archive-wide records survive; a security envelope would no longer match the new archive.
  for (const TrailerRecord& record : dir.OtherRecords)
    if (record.FileNumber == 0 && record.Type != PakSecurity) plan.OtherRecords.push_back(record);
  for (size_t i = 0; i < dir.Members.size(); ++i) {
    const ArcMember& m = dir.Members[i];
    ArcWriteEntry entry;
    entry.FromOld = true;
    entry.OldIndex = i;
    entry.Name = m.Name();
    entry.Date = m.Header.Date;
    entry.Time = m.Header.Time;
    entry.Remark = m.Remark();
    entry.Path = m.Path();
    entry.HasPath = m.HasPath();
    entry.Comment = m.Comment();
    plan.Entries.push_back(std::move(entry));
  }
  return plan;
}

// Compares with ASCII letters folded to upper case and returns the first match, or -1.
long PlanFind(const ArcWritePlan& plan, std::string_view name) {
  std::string wanted = UpperText(name);
  for (size_t i = 0; i < plan.Entries.size(); ++i)
    if (UpperText(plan.Entries[i].Name) == wanted) return static_cast<long>(i);
  return -1;
}

// With sorted set, an entry of the same name is replaced in place; otherwise the new one is
// appended, even if that repeats a name. Returns the entry's index, which holds until the plan is
// next edited, or -1 for a name the header cannot take.
long PlanAddFile(ArcWritePlan& plan, ArcWriteEntry entry, bool sorted) {
  MemberHeader probe{};
  if (!SetMemberName(probe, entry.Name)) return -1;
  // Read back from the header, so that searching and sorting use the name as it will be stored.
  entry.Name = MemberName(probe);
  entry.FromOld = false;
  long same = sorted ? PlanFind(plan, entry.Name) : -1;
  if (same >= 0) {
    ArcWriteEntry& old = plan.Entries[static_cast<size_t>(same)];
    if (entry.Remark.empty()) entry.Remark = old.Remark;
    if (entry.Comment.empty()) entry.Comment = old.Comment;
    // HasPath, not an empty Path, decides: a caller can set an empty path on purpose and keep the
    // old one from coming back.
    if (!entry.HasPath) {
      entry.Path = old.Path;
      entry.HasPath = old.HasPath;
    }
    old = std::move(entry);
    return same;
  }
  size_t at = plan.Entries.size();
  if (sorted) {
    // Adding D to A, C, E stops at E and inserts at index 2; with no later name it goes to the
    // end.
    auto later = std::find_if(plan.Entries.begin(), plan.Entries.end(),
                              [&](const ArcWriteEntry& e) { return UpperText(e.Name) > entry.Name; });
    at = static_cast<size_t>(later - plan.Entries.begin());
  }
  plan.Entries.insert(plan.Entries.begin() + static_cast<long>(at), std::move(entry));
  return static_cast<long>(at);
}

// Removes every entry of that name, since unsorted adding can leave several, and returns how many
// went.
size_t PlanRemove(ArcWritePlan& plan, std::string_view name) {
  std::string wanted = UpperText(name);
  size_t before = plan.Entries.size();
  std::erase_if(plan.Entries, [&](const ArcWriteEntry& e) { return UpperText(e.Name) == wanted; });
  return before - plan.Entries.size();
}

ArcError CommitArcWrite(const ArcWritePlan& plan, const ArcArchive* old, const std::string& archivePath,
                        const ArcWriteProgress& progress, size_t* failedEntry) {
  // SIZE_MAX remains when the failure belongs to no single entry, such as in opening, the trailers
  // or the rename.
  if (failedEntry) *failedEntry = SIZE_MAX;
  SafeWrite temp;
  temp.followLink = true;  // an archive reached through a link: the link stays
  if (!BeginSafeWrite(temp, archivePath)) return ArcError::OpenFailed;
  FdWriter out(temp.fd);
  uint64_t written = 0;
  ByteSink counted = [&](const uint8_t* data, size_t size) {
    written += size;
    return out.Write(data, size);
  };
  // New members encode side by side ahead of the writer; the archive is still written in
  // plan order by this thread alone.
  ParallelEncoder encoder(plan);
  std::string key = UpperText(plan.Password);
  ArcError error = ArcError::None;
  for (size_t i = 0; i < plan.Entries.size() && error == ArcError::None; ++i) {
    const ArcWriteEntry& entry = plan.Entries[i];
    ArcWriteNote note;
    note.EntryIndex = i;
    note.Entry = &entry;
    if (entry.FromOld) {
      // old may be null as long as the plan keeps no old member.
      if (!old || old->Fd < 0 || entry.OldIndex >= old->Directory.Members.size()) {
        error = ArcError::ReadFailed;
      } else {
        const ArcMember& member = old->Directory.Members[entry.OldIndex];
        error = CopyOldMember(*old, member, out, note.Header);
        // Must match what CopyOldMember wrote: a method 1 member with 500 bytes of data counts as
        // kHeaderSize + 500, not its shorter old header.
        written += (member.Header.Method == MethodStoredOld ? kHeaderSize : member.DataOffset() - member.HeaderOffset) +
                   member.Header.CompressedSize;
      }
    } else {
      EncodedMember& member = encoder.Wait(i);
      error = SendEncodedMember(member, key, counted);
      // Taken before Release, which destroys the member.
      note.Header = member.Header;
      encoder.Release(i);
    }
    if (error != ArcError::None) {
      if (failedEntry) *failedEntry = i;
      break;
    }
    if (progress) progress(note);
  }
  const uint8_t end[2] = {kArcMarker, MethodEnd};
  if (error == ArcError::None && !out.Write(end, sizeof end)) error = ArcError::WriteFailed;
  // The trailers start right after the two-byte end marker, which written does not include.
  if (error == ArcError::None && !WriteTrailers(plan, out, written + sizeof end)) error = ArcError::WriteFailed;
  // The last bytes may still be in the buffer, so this has to succeed before the file takes the
  // archive's name.
  if (error == ArcError::None && !out.Flush()) error = ArcError::WriteFailed;
  if (error == ArcError::None && !CommitSafeWrite(temp)) error = ArcError::RenameFailed;
  AbandonSafeWrite(temp);
  return error;
}

}  // namespace arc
