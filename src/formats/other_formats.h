// Archives beyond ZIP, ARC and PAK, read through libarchive: tar and its compressions (gzip,
// bzip2, xz, lzma, lzip, zstd, lz4, compress), 7z, rar, cab, iso, cpio and ar (a .deb), and a
// single compressed file (.gz, .xz, .bz2, .zst ...) taken as an archive of one member.
// Everything is read front to back in one pass: a listing is one walk, a member's data are read
// when the walk reaches it. Failures are results with a text that names the damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class OtherEntryType : std::uint8_t {
  File,
  Directory,
  Symlink,
  Hardlink,  // repeats the data of an earlier member, named by LinkTarget
  Device,    // character or block device, pipe or socket
};

struct OtherMember {
  std::string Name;               // the whole stored name: bytes as stored, UTF-8 where the format keeps Unicode
  std::string LinkTarget;         // a symlink's target, or the member a hard link repeats
  std::int64_t Size = -1;         // bytes of data; -1 where the format does not say before reading
  std::int64_t PackedSize = -1;   // compressed bytes; -1 where the format does not say
  std::int64_t ModifiedTime = 0;  // seconds since 1970-01-01 UTC, valid when HasTime
  bool HasTime = false;
  std::uint32_t Mode = 0;  // the Unix permission bits (07777) the archive holds, 0 where none
  OtherEntryType Type = OtherEntryType::File;
};

enum class OtherStep : std::uint8_t {
  Ok,     // a member (Next) or a piece of data (ReadData) was delivered
  End,    // no more members, or the member's data are all read
  Error,  // damaged or unreadable; Error() names it
};

// One pass over one archive. Open, then Next for each member; between two Next calls the
// member's data may be read with ReadData (or left: Next skips them).
class OtherArchive {
 public:
  OtherArchive();
  ~OtherArchive();
  OtherArchive(const OtherArchive&) = delete;
  OtherArchive& operator=(const OtherArchive&) = delete;

  // shownName names the archive's file (its host name); a single compressed file's member
  // is called by it without the compression's extension.
  bool Open(const std::string& hostPath);
  bool OpenFd(int fd, const std::string& shownName);  // the fd stays the caller's
  bool OpenMemory(const void* data, std::size_t size, const std::string& shownName);

  OtherStep Next(OtherMember& member);
  // The current member's data in order, holes of sparse files as zero bytes; piece stays valid
  // until the next call. End when all are read; a member whose data are fewer or more than its
  // declared size is an error.
  OtherStep ReadData(const void*& piece, std::size_t& size);

  // The method text of the archive: "tar.gz", "tar.xz", "7z", "rar", "cab", "iso", "cpio",
  // "ar", "gz" for a single file ... known after the first Next.
  const std::string& Method() const;
  const std::string& Error() const;
  // True once the content is known to be of a format read here, also when Next then failed
  // on damage; false for a plain file or another format.
  bool Recognised() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// True when the file is an archive of the formats above, by its content (never by its name).
// False for ZIP, ARC and PAK archives (readers of our own take them), a plain file, an empty
// file, one that cannot be read, and anything not a regular file (a pipe is never opened).
bool IsOtherArchive(const std::string& hostPath);
bool IsOtherArchiveFd(int fd);  // reads from the fd's start; its position is left moved

struct OtherListing {
  std::string Method;                // as OtherArchive::Method
  std::vector<OtherMember> Members;  // in archive order; a member's index is its position here
  bool Complete = false;             // false: the walk stopped at damage; Error names it
  std::string Error;
};

// Lists every member in one pass. False when the file is not such an archive or cannot be
// opened; true otherwise, with Complete false when damage ended the walk (the members before
// it are delivered). A single compressed file's size is counted by reading it through, unless
// countSingleSize is false (a look at its name alone): then it stays -1.
bool ListOtherArchive(const std::string& hostPath, OtherListing& listing, bool countSingleSize = true);

// Streams the data of member index (its position in the listing) to sink, in order, in one
// pass over the archive up to that member. The sink returns false to stop early (then the
// result is true). False with error on damage, a missing index or a member without data.
bool StreamOtherMember(const std::string& hostPath, std::size_t index,
                       const std::function<bool(const void* data, std::size_t size)>& sink, std::string& error);
