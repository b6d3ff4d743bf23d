// ARC and PAK archives: member headers, reading an archive with its trailer records,
// extracting and testing members, and writing a new archive safely.
//
// Layout: member headers (1Ah, method, ...) each followed by its data, then the end marker
// 1Ah 00h. Trailers live after the end marker, where the DOS directory walkers never look:
// PAK records (remarks, paths) and PKPAK comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arc_codec.h"
#include "common/processors.h"
#include "formats/arc_headers.h"
#include "platform/host/safe_write.h"

namespace arc {

// The member header, one record with the contents viewer (formats/arc_headers.h).
using MemberHeader = ::ArcHeader;

constexpr uint8_t kArcMarker = ArcMarkerByte;
constexpr size_t kHeaderSize = ArcHeaderLength;
constexpr size_t kOldHeaderSize = ArcOldHeaderLength;  // method 1
constexpr size_t kMaxMemberName = ArcMaxName;

// Header -> bytes, independent of host byte order: 29 bytes (25 for method 1, 2 for the end
// marker); returns the count written. The bytes are read back with DecodeArcHeader.
size_t EncodeMemberHeader(const MemberHeader& header, uint8_t* bytes /* >= 29 */);
// The name field up to its NUL, at most 12 characters.
std::string MemberName(const MemberHeader& header);
// A header for a new member: name upper-cased as DOS stores it. False when the name is empty,
// longer than 12 characters or holds a path separator, a drive colon or a control byte.
bool SetMemberName(MemberHeader& header, std::string_view name);

// PAK trailer record types.
enum PakRecordType : uint8_t { PakRemark = 1, PakPath = 2, PakSecurity = 3 };

struct TrailerRecord {
  uint8_t Type = 0;
  uint16_t FileNumber = 0;  // 0: the archive; 1..n: the members in order
  std::string Data;
};

enum class TrailerKind : uint8_t { None, Pak, Pkpak };

// What a few members carry beyond their header: PAK records and PKPAK comments.
struct MemberNotes {
  std::string Remark;    // PAK remark record, if any
  std::string Path;      // PAK path record: a directory for the member's name
  bool HasPath = false;  // a path record exists (PAK 2 writes empty ones)
  std::string Comment;   // PKPAK file comment, blanks trimmed
};

// One member as the directory holds it: its header (the name is in it) and where it lies,
// with its notes only when it has any, so that a directory of many members stays small
// (48 bytes a member).
struct ArcMember {
  MemberHeader Header{};
  uint64_t HeaderOffset = 0;  // where the 1Ah of its header is

  ArcMember() = default;
  ArcMember(const ArcMember& other)
      : Header(other.Header),
        HeaderOffset(other.HeaderOffset),
        notes_(other.notes_ ? new MemberNotes(*other.notes_) : nullptr) {}
  ArcMember(ArcMember&& other) noexcept = default;
  ArcMember& operator=(ArcMember other) noexcept {
    Header = other.Header;
    HeaderOffset = other.HeaderOffset;
    notes_ = std::move(other.notes_);
    return *this;
  }

  // The first compressed byte: behind the header, a foreign one's extra bytes included.
  uint64_t DataOffset() const {
    return HeaderOffset + ArcHeaderBytes(Header.Method) + (Header.Method >= ArcForeignMethods ? ArcForeignExtra : 0);
  }
  std::string Name() const { return MemberName(Header); }
  const std::string& Remark() const { return Notes().Remark; }
  const std::string& Path() const { return Notes().Path; }
  bool HasPath() const { return Notes().HasPath; }
  const std::string& Comment() const { return Notes().Comment; }
  // The notes to fill in, made when the member has none yet.
  MemberNotes& EditNotes() {
    if (!notes_) notes_ = std::make_unique<MemberNotes>();
    return *notes_;
  }

 private:
  const MemberNotes& Notes() const {
    static const MemberNotes none;
    return notes_ ? *notes_ : none;
  }
  std::unique_ptr<MemberNotes> notes_;
};
static_assert(sizeof(ArcMember) == 48);

struct ArcDirectory {
  std::vector<ArcMember> Members;
  uint64_t FileSize = 0;
  uint64_t EndOffset = 0;  // the end marker's 1Ah (= FileSize when it is missing)
  bool HasEndMarker = false;
  bool PakVersion2 = false;  // the archive starts 1Ah 0Bh
  TrailerKind Trailer = TrailerKind::None;
  std::string ArchiveRemark;                // PAK record for file 0
  std::string ArchiveComment;               // PKPAK archive comment, blanks trimmed
  std::vector<TrailerRecord> OtherRecords;  // PAK records other than remarks and paths
  // Read with keepWholeMembers: whether the file breaks off in a header or a member's data,
  // the offset of that member, and its name when its header is whole.
  bool Cut = false;
  uint64_t CutAt = 0;
  std::string CutName;
};

// Reads the directory and the trailers. A missing end marker is accepted (the members before it
// are listed); a header or data running past the end of the file is Truncated, a first byte
// other than 1Ah NotArchive (so is an empty file), anything but 1Ah where a later header
// belongs BadHeader. Damaged trailers are ignored. Bytes after the end marker that are not a
// trailer (transfer padding) are never read as members.
ArcError ReadArcArchive(const std::string& path, ArcDirectory& directory);

// An archive opened for extraction: its directory and a read descriptor.
struct ArcArchive {
  std::string Path;
  int Fd = -1;
  ArcDirectory Directory;
};
// keepWholeMembers: an archive cut off in a header or in a member's data opens with the whole
// members before the cut (Directory.CutAt and CutName tell where) instead of Truncated.
ArcError OpenArcArchive(const std::string& path, ArcArchive& archive, bool keepWholeMembers = false);
void CloseArcArchive(ArcArchive& archive);

// Decodes member index into sink, ungarbling with password when it is not empty (the password
// is upper-cased, as ARC does). UnknownMethod for a method other than 1..11, CorruptData for a
// code stream that breaks its method's rules, SizeMismatch when fewer or more bytes come out
// than the header says (output stops at that size), BadCrc when the data decode but the CRC differs; a
// wrong password shows as one of the last three. The sink has then received the bad bytes: a caller writing a file
// uses ExtractMemberToFile.
ArcError ExtractMember(const ArcArchive& archive, size_t index, const ByteSink& sink, std::string_view password = {});
ArcError ExtractMemberToFd(const ArcArchive& archive, size_t index, int fd, std::string_view password = {});
ArcError ExtractMemberToStream(const ArcArchive& archive, size_t index, std::ostream& out,
                               std::string_view password = {});
// Writes the member to a temporary file beside hostPath and renames it into place only when it
// decoded with a good CRC; on any failure nothing is left behind and an existing file at
// hostPath is untouched. Sets the file's modification time from the header.
ArcError ExtractMemberToFile(const ArcArchive& archive, size_t index, const std::string& hostPath,
                             std::string_view password = {});
// ExtractMemberToFile in two steps, so that several members decode at once while they are
// still put in place in archive order: DecodeMemberToTemp decodes into an unnamed temporary
// file in hostPath's folder (safe to call from several threads on one archive);
// PlaceDecodedFile puts it in place as hostPath when it decoded with a good CRC and drops it
// otherwise, returning the error. A caller that has just found hostPath missing says so; one
// that holds hostPath's folder open passes its descriptor (SafeWrite::folderFd).
struct ArcDecodedFile {
  std::string HostPath;
  SafeWrite Output;  // closed once placed or dropped
  ArcError Error = ArcError::None;
};
ArcDecodedFile DecodeMemberToTemp(const ArcArchive& archive, size_t index, const std::string& hostPath,
                                  std::string_view password = {}, SafeWriteTarget known = SafeWriteTarget::Look,
                                  int folderFd = -1, bool replaceCameSince = true);
ArcError PlaceDecodedFile(ArcDecodedFile& file);

using ::UsableProcessors;

// Decodes and checks the CRC without writing anything.
ArcError TestMember(const ArcArchive& archive, size_t index, std::string_view password = {});

// Writing. The caller builds a plan (normally from the old archive), changes it, and commits it.
struct ArcWriteEntry {
  bool FromOld = false;  // copy member OldIndex of the old archive unchanged
  size_t OldIndex = 0;
  std::string HostPath;         // otherwise: the file to add
  std::string Name;             // member name (for old members: their stored name)
  uint16_t Date = 0, Time = 0;  // new members: DOS date and time; 0 and 0 take the file's
  std::string Remark;           // PAK remark for this member (written when Trailer is Pak)
  std::string Path;             // PAK path record
  bool HasPath = false;
  std::string Comment;  // PKPAK file comment (written when Trailer is Pkpak; 32 bytes max)
};

struct ArcWritePlan {
  std::vector<ArcWriteEntry> Entries;  // in archive order
  unsigned Methods = kClassicMethods;  // candidate methods for new members (store always allowed)
  std::string Password;                // garbles new members; upper-cased as ARC does
  TrailerKind Trailer = TrailerKind::None;
  std::string ArchiveRemark;                // PAK
  std::string ArchiveComment;               // PKPAK (32 bytes max)
  std::vector<TrailerRecord> OtherRecords;  // further PAK records, written as given
  bool PakVersion2 = false;                 // write 1Ah 0Bh style: an empty path record per member
};

// A plan that rewrites old unchanged (members, remarks, paths, comments). Archive-wide PAK
// records other than a security envelope are kept; per-member records other than remarks and
// paths, and every security envelope, are dropped (they would not match the new archive).
ArcWritePlan PlanFromArchive(const ArcArchive& old);
// Adds a file. A member of the same name (case-insensitive) is replaced in place, keeping its
// remark and comment; otherwise the entry goes in name order (sorted) or at the end (ARCA's
// append). Returns the entry's index, or -1 when entry.Name is not a valid member name.
long PlanAddFile(ArcWritePlan& plan, ArcWriteEntry entry, bool sorted = true);
// Removes the entries with this name; returns how many.
size_t PlanRemove(ArcWritePlan& plan, std::string_view name);
// Index of the entry with this name, or -1.
long PlanFind(const ArcWritePlan& plan, std::string_view name);

// What happened to one entry, for the programs' progress lines.
struct ArcWriteNote {
  size_t EntryIndex = 0;
  const ArcWriteEntry* Entry = nullptr;
  MemberHeader Header{};  // as written (method chosen, sizes, CRC)
};
using ArcWriteProgress = std::function<void(const ArcWriteNote& note)>;

// Writes the plan as archivePath: a temporary file beside it, renamed into place when every
// entry was written. Old members are copied byte for byte, except that a method-1 member gets
// the 29-byte header of method 2 (same data), since the DOS directory walkers step over every
// header as 29 bytes. The end marker follows the members, the trailers follow it. old is the archive FromOld entries copy from (null when there are none);
// it may be archivePath itself. On failure the temporary file is removed and archivePath is
// untouched; failedEntry (if given) receives the index of the entry that failed, or SIZE_MAX.
// For each new member the smallest of plan.Methods is kept; stored when no method is smaller.
ArcError CommitArcWrite(const ArcWritePlan& plan, const ArcArchive* old, const std::string& archivePath,
                        const ArcWriteProgress& progress = {}, size_t* failedEntry = nullptr);

// Encodes one file as a member (no archive around it): chooses the method, writes header and
// data to sink. Used by CommitArcWrite; exposed for tools that stream.
ArcError EncodeFileMember(const std::string& hostPath, MemberHeader& header, unsigned methods,
                          std::string_view password, const ByteSink& sink);

// DOS date and time from a host time (local), clamped to 1980..2107; and back.
void HostTimeToDos(int64_t unixSeconds, uint16_t& date, uint16_t& time);
int64_t DosToHostTime(uint16_t date, uint16_t time);

}  // namespace arc
