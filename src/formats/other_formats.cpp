#include "formats/other_formats.h"

#include "formats/decoded_stream.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// libarchive turns Unicode names (7z, rar, iso, pax) into the thread's locale; under C.UTF-8
// they come out as UTF-8 whatever locale the program runs in, while tar's byte names pass as
// stored. Only the calling thread's locale changes, and only during each call.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

struct FilterRow {
  int code;
  const char* suffix;  // the method text's compression part and a single file's extension
};

constexpr FilterRow Filters[] = {
    {ARCHIVE_FILTER_GZIP, "gz"},   {ARCHIVE_FILTER_BZIP2, "bz2"},  {ARCHIVE_FILTER_XZ, "xz"},
    {ARCHIVE_FILTER_LZMA, "lzma"}, {ARCHIVE_FILTER_LZIP, "lz"},    {ARCHIVE_FILTER_ZSTD, "zst"},
    {ARCHIVE_FILTER_LZ4, "lz4"},   {ARCHIVE_FILTER_COMPRESS, "Z"},
};

struct FormatRow {
  int base;  // ARCHIVE_FORMAT_... & ARCHIVE_FORMAT_BASE_MASK
  const char* text;
};

constexpr FormatRow Formats[] = {
    {ARCHIVE_FORMAT_TAR, "tar"},    {ARCHIVE_FORMAT_7ZIP, "7z"}, {ARCHIVE_FORMAT_RAR, "rar"},
    {ARCHIVE_FORMAT_RAR_V5, "rar"}, {ARCHIVE_FORMAT_CAB, "cab"}, {ARCHIVE_FORMAT_ISO9660, "iso"},
    {ARCHIVE_FORMAT_CPIO, "cpio"},  {ARCHIVE_FORMAT_AR, "ar"},   {ARCHIVE_FORMAT_RAW, ""},
};

// The signatures of the compressions and of the formats whose start says what they are: a
// file that begins with one but that libarchive cannot open is a damaged archive of that kind.
struct MagicRow {
  const char* bytes;
  std::size_t size;
  const char* method;
};

constexpr MagicRow Magics[] = {
    {"\x1f\x8b", 2, "gz"},
    {"BZh", 3, "bz2"},
    {"\xfd"
     "7zXZ\0",
     6, "xz"},
    {"\x28\xb5\x2f\xfd", 4, "zst"},
    {"\x04\x22\x4d\x18", 4, "lz4"},
    {"LZIP", 4, "lz"},
    {"\x1f\x9d", 2, "Z"},
    {"7z\xbc\xaf\x27\x1c", 6, "7z"},
    {"Rar!\x1a\x07", 6, "rar"},
    {"MSCF\0\0\0\0", 8, "cab"},
};

const char* MagicMethod(const unsigned char* head, std::size_t size) {
  for (const MagicRow& row : Magics) {
    if (size >= row.size && std::memcmp(head, row.bytes, row.size) == 0) return row.method;
  }
  return nullptr;
}

const char* FilterSuffix(int code) {
  for (const FilterRow& row : Filters) {
    if (row.code == code) return row.suffix;
  }
  return nullptr;
}

const char* FormatText(int format) {
  for (const FormatRow& row : Formats) {
    if (row.base == (format & ARCHIVE_FORMAT_BASE_MASK)) return row.text;
  }
  return nullptr;
}

// Only formats and filters read in this process: libarchive's all-formats set would take in
// mtree, which reads host files the text names, and filters that run outside programs.
archive* NewReader() {
  archive* a = archive_read_new();
  if (a == nullptr) return nullptr;
  archive_read_support_format_tar(a);
  archive_read_support_format_gnutar(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_raw(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_compress(a);
  return a;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A single compressed file's member: its file name without the compression's extension.
std::string SingleMemberName(const std::string& shownName, const char* suffix) {
  std::string name = BaseName(shownName);
  std::string ext = std::string(".") + suffix;
  if (name.size() > ext.size()) {
    std::string tail = name.substr(name.size() - ext.size());
    bool same = std::equal(tail.begin(), tail.end(), ext.begin(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
    if (same) return name.substr(0, name.size() - ext.size());
  }
  return name.empty() ? std::string("data") : name;
}

OtherEntryType TypeOf(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return OtherEntryType::Hardlink;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR: return OtherEntryType::Directory;
    case AE_IFLNK: return OtherEntryType::Symlink;
    case AE_IFREG: return OtherEntryType::File;
    default: return OtherEntryType::Device;
  }
}

// libarchive's input from a stream decoded ahead of it.
la_ssize_t DecodedRead(archive* a, void* client, const void** buffer) {
  auto* decoded = static_cast<DecodedStream*>(client);
  ssize_t made = decoded->Next(buffer);
  if (made < 0) archive_set_error(a, EIO, "%s", decoded->Error().c_str());
  return made < 0 ? ARCHIVE_FATAL : made;
}

// Opens a regular file for reading; -1 (errno set) for anything else: opening a pipe would wait
// for a writer, and a device is no archive.
int OpenRegularFile(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

constexpr size_t ZeroPiece = 64 * 1024;
const unsigned char Zeros[ZeroPiece] = {};

}  // namespace

struct OtherArchive::State {
  archive* reader = nullptr;
  int fd = -1;
  bool ownsFd = false;
  std::string shownName;
  std::string method;
  std::string error;
  std::unique_ptr<DecodedStream> decoded;  // a compression decoded in front of libarchive
  bool raw = false;                        // a single compressed file
  bool tar = false;
  bool opened = false;      // libarchive took the input
  bool started = false;     // Next has delivered a member
  bool recognised = false;  // the content is of a format read here, damaged or not
  // The current member's data.
  std::int64_t declared = -1;
  std::int64_t delivered = 0;
  const unsigned char* block = nullptr;
  std::size_t blockSize = 0;
  std::int64_t blockOffset = 0;
  bool hasBlock = false;
  bool dataEnded = false;

  ~State() {
    if (reader != nullptr) archive_read_free(reader);
    // The decoder's thread reads the file: it ends before the file is closed.
    decoded.reset();
    if (ownsFd && fd >= 0) close(fd);
  }

  bool Fail(const char* fallback) {
    const char* text = reader != nullptr ? archive_error_string(reader) : nullptr;
    error = text != nullptr && *text != '\0' ? text : fallback;
    return false;
  }

  void TakeMagic(const unsigned char* head, std::size_t size) {
    if (const char* known = MagicMethod(head, size)) {
      method = known;
      recognised = true;
    }
  }

  // After the first header: the method text, or false for a file of no archive format. When
  // the first header could not be read (damaged), a format or a compression that was
  // recognised still makes it such an archive: a truncated .tar.gz is damaged, not plain.
  bool TakeMethod(bool damaged) {
    const int format = archive_format(reader);
    const char* text = FormatText(format);
    // The innermost compression first, as a file name has them: "tar.gz.xz".
    std::string filters;
    const int count = archive_filter_count(reader);
    for (int i = 0; i < count; ++i) {
      const char* suffix = FilterSuffix(archive_filter_code(reader, i));
      if (suffix == nullptr) continue;
      if (!filters.empty()) filters += ".";
      filters += suffix;
    }
    if (decoded != nullptr) filters += (filters.empty() ? "" : ".") + decoded->Filters();
    tar = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    raw = text != nullptr && (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
    if (text == nullptr && !(damaged && !filters.empty())) return false;
    if (raw && filters.empty()) {
      error = "not an archive (a plain file)";
      return false;
    }
    method = raw || text == nullptr ? filters : filters.empty() ? std::string(text) : std::string(text) + "." + filters;
    return true;
  }
};

OtherArchive::OtherArchive() : state_(std::make_unique<State>()) {}
OtherArchive::~OtherArchive() {
  Utf8Names names;
  state_.reset();
}

bool OtherArchive::Open(const std::string& hostPath) {
  int fd = OpenRegularFile(hostPath);
  if (fd < 0) {
    state_->error = errno == EINVAL ? "not a file" : std::strerror(errno);
    return false;
  }
  bool opened = OpenFd(fd, BaseName(hostPath));
  state_->fd = fd;
  state_->ownsFd = true;
  return opened;
}

bool OtherArchive::OpenFd(int fd, const std::string& shownName) {
  Utf8Names names;
  State& s = *state_;
  s.shownName = shownName;
  s.fd = fd;
  s.reader = NewReader();
  if (s.reader == nullptr) {
    s.error = "out of memory";
    return false;
  }
  unsigned char head[8];
  const off_t start = lseek(fd, 0, SEEK_CUR);
  ssize_t got = pread(fd, head, sizeof head, start < 0 ? 0 : start);
  s.decoded = std::make_unique<DecodedStream>();
  if (s.decoded->StartFd(fd)) {
    if (archive_read_open(s.reader, s.decoded.get(), nullptr, DecodedRead, nullptr) == ARCHIVE_OK)
      return s.opened = true;
  } else if (!s.decoded->Filters().empty()) {
    // A compression whose start is damaged.
    s.method = s.decoded->Filters();
    s.recognised = true;
    s.error = s.decoded->Error();
    return false;
  } else {
    s.decoded.reset();
    if (archive_read_open_fd(s.reader, fd, 128 * 1024) == ARCHIVE_OK) return s.opened = true;
  }
  s.TakeMagic(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return s.Fail("cannot be read");
}

bool OtherArchive::OpenMemory(const void* data, std::size_t size, const std::string& shownName) {
  Utf8Names names;
  State& s = *state_;
  s.shownName = shownName;
  s.reader = NewReader();
  if (s.reader == nullptr) {
    s.error = "out of memory";
    return false;
  }
  s.decoded = std::make_unique<DecodedStream>();
  if (s.decoded->StartMemory(data, size)) {
    if (archive_read_open(s.reader, s.decoded.get(), nullptr, DecodedRead, nullptr) == ARCHIVE_OK)
      return s.opened = true;
  } else if (!s.decoded->Filters().empty()) {
    s.method = s.decoded->Filters();
    s.recognised = true;
    s.error = s.decoded->Error();
    return false;
  } else {
    s.decoded.reset();
    if (archive_read_open_memory(s.reader, data, size) == ARCHIVE_OK) return s.opened = true;
  }
  s.TakeMagic(static_cast<const unsigned char*>(data), size);
  return s.Fail("cannot be read");
}

OtherStep OtherArchive::Next(OtherMember& member) {
  Utf8Names names;
  State& s = *state_;
  if (!s.opened) return OtherStep::Error;
  archive_entry* entry = nullptr;
  const int r = archive_read_next_header(s.reader, &entry);
  if (r == ARCHIVE_EOF) {
    if (!s.started && !s.TakeMethod(false)) {
      if (s.error.empty()) s.error = "not an archive of a known format";
      return OtherStep::Error;
    }
    s.started = true;
    s.recognised = true;
    return OtherStep::End;
  }
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
    if (!s.started) s.recognised = s.TakeMethod(true);
    s.Fail("damaged archive");
    return OtherStep::Error;
  }
  if (!s.started && !s.TakeMethod(false)) {
    if (s.error.empty()) s.error = "not an archive of a known format";
    return OtherStep::Error;
  }
  s.recognised = true;
  s.started = true;
  member = OtherMember{};
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) name = archive_entry_pathname_utf8(entry);
  member.Name = s.raw ? SingleMemberName(s.shownName, s.method.c_str()) : name != nullptr ? name : "";
  member.Type = TypeOf(entry);
  const char* link = member.Type == OtherEntryType::Hardlink  ? archive_entry_hardlink(entry)
                     : member.Type == OtherEntryType::Symlink ? archive_entry_symlink(entry)
                                                              : nullptr;
  if (link != nullptr) member.LinkTarget = link;
  member.Size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
  member.HasTime = archive_entry_mtime_is_set(entry) != 0;
  member.ModifiedTime = member.HasTime ? archive_entry_mtime(entry) : 0;
  member.Mode = archive_entry_perm(entry) & 07777;
  if (s.raw) {
    // The raw reader knows neither the size before reading nor a time: the compressed file's
    // own time is the original's (gzip, xz, bzip2 and zstd give it to the file they make).
    member.Size = -1;
    struct stat st;
    if (s.fd >= 0 && fstat(s.fd, &st) == 0) {
      member.HasTime = true;
      member.ModifiedTime = st.st_mtime;
    }
  }
  // Only a file's data are held to its size: a cpio keeps a link's target as its data.
  s.declared = member.Type == OtherEntryType::File || member.Type == OtherEntryType::Hardlink ? member.Size : -1;
  s.delivered = 0;
  s.blockSize = 0;
  s.blockOffset = 0;
  s.hasBlock = false;
  s.dataEnded = false;
  return OtherStep::Ok;
}

OtherStep OtherArchive::ReadData(const void*& piece, std::size_t& size) {
  Utf8Names names;
  State& s = *state_;
  piece = nullptr;
  size = 0;
  if (!s.opened || !s.started) return OtherStep::Error;
  for (;;) {
    if (s.hasBlock && s.delivered < s.blockOffset) {
      // A hole of a sparse file before the block libarchive gave: zero bytes up to it.
      size = static_cast<std::size_t>(std::min<std::int64_t>(ZeroPiece, s.blockOffset - s.delivered));
      piece = Zeros;
    } else if (s.hasBlock) {
      s.hasBlock = false;
      if (s.blockSize == 0) continue;
      piece = s.block;
      size = s.blockSize;
    } else if (s.dataEnded && s.tar && s.delivered < s.declared) {
      // A sparse file ending in a hole: libarchive has checked the bytes a tar holds, and
      // the declared size says how long the file is.
      size = static_cast<std::size_t>(std::min<std::int64_t>(ZeroPiece, s.declared - s.delivered));
      piece = Zeros;
    } else if (s.dataEnded) {
      if (s.declared >= 0 && s.delivered != s.declared) {
        s.error =
            "data of " + std::to_string(s.delivered) + " bytes where " + std::to_string(s.declared) + " were declared";
        return OtherStep::Error;
      }
      return OtherStep::End;
    } else {
      const void* block = nullptr;
      size_t blockSize = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(s.reader, &block, &blockSize, &offset);
      if (r == ARCHIVE_EOF) {
        s.dataEnded = true;
        continue;
      }
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        s.Fail("damaged member data");
        return OtherStep::Error;
      }
      if (offset < s.delivered) {
        s.error = "member data out of order";
        return OtherStep::Error;
      }
      s.block = static_cast<const unsigned char*>(block);
      s.blockSize = blockSize;
      s.blockOffset = offset;
      s.hasBlock = true;
      continue;
    }
    if (s.declared >= 0 && s.delivered + static_cast<std::int64_t>(size) > s.declared) {
      s.error = "more data than the " + std::to_string(s.declared) + " bytes declared";
      return OtherStep::Error;
    }
    s.delivered += static_cast<std::int64_t>(size);
    return OtherStep::Ok;
  }
}

const std::string& OtherArchive::Method() const { return state_->method; }
const std::string& OtherArchive::Error() const { return state_->error; }
bool OtherArchive::Recognised() const { return state_->recognised; }

bool IsOtherArchiveFd(int fd) {
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  OtherArchive archive;
  if (!archive.OpenFd(fd, "")) return archive.Recognised();
  OtherMember member;
  archive.Next(member);
  return archive.Recognised();
}

bool IsOtherArchive(const std::string& hostPath) {
  int fd = OpenRegularFile(hostPath);
  if (fd < 0) return false;
  bool known = IsOtherArchiveFd(fd);
  close(fd);
  return known;
}

bool ListOtherArchive(const std::string& hostPath, OtherListing& listing, bool countSingleSize) {
  listing = OtherListing{};
  OtherArchive archive;
  if (!archive.Open(hostPath)) {
    listing.Error = archive.Error();
    listing.Method = archive.Method();
    return archive.Recognised();
  }
  for (;;) {
    OtherMember member;
    OtherStep step = archive.Next(member);
    if (step == OtherStep::End) {
      listing.Method = archive.Method();
      listing.Complete = true;
      return true;
    }
    if (step == OtherStep::Error) {
      listing.Error = archive.Error();
      listing.Method = archive.Method();
      return archive.Recognised();
    }
    if (member.Size < 0 && member.Type == OtherEntryType::File && countSingleSize) {
      // A single compressed file: its size is what it inflates to.
      std::int64_t total = 0;
      const void* piece = nullptr;
      std::size_t size = 0;
      OtherStep data;
      while ((data = archive.ReadData(piece, size)) == OtherStep::Ok) total += static_cast<std::int64_t>(size);
      if (data == OtherStep::End) member.Size = total;
      struct stat st;
      if (stat(hostPath.c_str(), &st) == 0) member.PackedSize = st.st_size;
      listing.Members.push_back(std::move(member));
      if (data == OtherStep::Error) {
        listing.Error = archive.Error();
        listing.Method = archive.Method();
        return true;
      }
      continue;
    }
    listing.Members.push_back(std::move(member));
  }
}

namespace {

// Walks to member index; the caller then reads its data. False with error when not reached.
bool WalkTo(OtherArchive& archive, const std::string& hostPath, std::size_t index, OtherMember& member,
            std::string& error) {
  if (!archive.Open(hostPath)) {
    error = archive.Error();
    return false;
  }
  for (std::size_t i = 0;; ++i) {
    OtherStep step = archive.Next(member);
    if (step == OtherStep::Error) {
      error = archive.Error();
      return false;
    }
    if (step == OtherStep::End) {
      error = "no member " + std::to_string(index + 1) + " in the archive";
      return false;
    }
    if (i == index) return true;
  }
}

bool Pour(OtherArchive& archive, const std::function<bool(const void*, std::size_t)>& sink, std::string& error) {
  const void* piece = nullptr;
  std::size_t size = 0;
  for (;;) {
    OtherStep step = archive.ReadData(piece, size);
    if (step == OtherStep::End) return true;
    if (step == OtherStep::Error) {
      error = archive.Error();
      return false;
    }
    if (size > 0 && !sink(piece, size)) return true;
  }
}

}  // namespace

bool StreamOtherMember(const std::string& hostPath, std::size_t index,
                       const std::function<bool(const void* data, std::size_t size)>& sink, std::string& error) {
  OtherArchive archive;
  OtherMember member;
  if (!WalkTo(archive, hostPath, index, member, error)) return false;
  if (member.Type == OtherEntryType::File && member.Size == 0 && archive.Method().rfind("cpio", 0) == 0) {
    // A cpio gives the data of a file of several names with its last name, a hard link to
    // the first: an empty first name may be such a file.
    const std::string name = member.Name;
    OtherMember later;
    while (archive.Next(later) == OtherStep::Ok) {
      if (later.Type == OtherEntryType::Hardlink && later.LinkTarget == name && later.Size > 0) {
        return Pour(archive, sink, error);
      }
    }
    return true;
  }
  if (member.Type == OtherEntryType::File || (member.Type == OtherEntryType::Hardlink && member.Size > 0)) {
    return Pour(archive, sink, error);
  }
  if (member.Type != OtherEntryType::Hardlink) {
    error = member.Type == OtherEntryType::Directory ? "a folder holds no data" : "the member is a link or a device";
    return false;
  }
  // A hard link without data of its own repeats the last member before it of that name.
  OtherArchive earlier;
  if (!earlier.Open(hostPath)) {
    error = earlier.Error();
    return false;
  }
  OtherMember candidate;
  std::size_t found = index;
  for (std::size_t i = 0; i < index && earlier.Next(candidate) == OtherStep::Ok; ++i) {
    if (candidate.Name == member.LinkTarget && candidate.Type == OtherEntryType::File) found = i;
  }
  if (found == index) {
    error = "the hard link's target is not in the archive";
    return false;
  }
  OtherArchive again;
  if (!WalkTo(again, hostPath, found, candidate, error)) return false;
  return Pour(again, sink, error);
}
