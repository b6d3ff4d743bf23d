/*
 * Builds sample files and hand-made tar and RAR archives, and runs programs on them inside a
 * scratch folder. SetUp makes that folder and a "c" folder in it, which XtractWords hands to
 * XTRACT.EXE as drive C: and which Tool takes as its default working folder. Both go through
 * Spawn, which keeps the captured input and output beside "c", so they don't turn up in listings
 * of the drive. Relative names given to the file helpers go through Host, and the path and time
 * checks use lstat, so they see a link rather than its target.
 */
#include "other_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../common/scratch_folder.h"
#include "../common/read_all.h"

namespace fs = std::filesystem;

namespace {

// Output goes to files rather than pipes, so a child that writes a lot can't block while the
// parent sits in waitpid. The files have fixed names in scratch and are overwritten by each run,
// so two runs must not share a scratch folder at once. argv[0] has to be a path, since execve does
// not search PATH.
ProgramRun Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                 const std::string& input, const std::string& scratch) {
  const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr", inPath = scratch + "/stdin";
  { std::ofstream(inPath, std::ios::binary) << input; }
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The three files are already open here, so changing folder can't affect how their paths
    // resolve.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The pointers borrow the strings of argv and env, which outlive the execve; both arrays must
    // end in a null pointer.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers the child
    // inherited from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun result;
  // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = kstr_test::ReadAll(outPath);
  result.err = kstr_test::ReadAll(errPath);
  return result;
}

// The standard fixes the mt19937 sequence, so a seed yields the same bytes on every run.
std::string Binary(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  return data;
}

// Writes width - 1 zero-padded octal digits and leaves the field's last byte alone, a NUL from the
// header's fill: 0644 in width 8 becomes "0000644". The value must fit those digits.
void Octal(std::string& header, size_t at, size_t width, unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
  std::memcpy(&header[at], text, width - 1);
}

}  // namespace

bool ToolInstalled(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/usr/local/bin/"}) {
    if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Built once, so the reference stays valid between calls. The times are all even seconds, which
// formats with two-second DOS times can hold exactly.
const std::vector<TreeFile>& SampleTree() {
  static const std::vector<TreeFile> tree = {
      {"readme.txt", "Plain text of the sample tree.\n", 1000000000},
      {"docs/guide.txt", std::string(20000, 'g') + "\nend of guide\n", 1100000000},
      {"docs/deep/data.bin", Binary(150000, 7), 1200000000},
      {"empty.dat", "", 1300000000},
      {"caf\xc3\xa9 notes.txt", "a UTF-8 name\n", 1400000000},
  };
  return tree;
}

// A negative size means the real length of data; any other value goes into the header as given, so
// a record can claim a size its data does not have. Names and links are cut at 100 bytes.
std::string UstarRecord(const std::string& name, char type, const std::string& data, long long size,
                        const std::string& link, long mtime, unsigned mode) {
  std::string header(512, '\0');
  std::memcpy(&header[0], name.data(), std::min<size_t>(name.size(), 100));
  Octal(header, 100, 8, mode);
  Octal(header, 108, 8, 0);
  Octal(header, 116, 8, 0);
  Octal(header, 124, 12, static_cast<unsigned long long>(size < 0 ? static_cast<long long>(data.size()) : size));
  Octal(header, 136, 12, static_cast<unsigned long long>(mtime));
  header[156] = type;
  std::memcpy(&header[157], link.data(), std::min<size_t>(link.size(), 100));
  // The literal is split because "\000" would be read as a single octal escape; the eight bytes
  // are the magic with its NUL, then version "00".
  std::memcpy(&header[257],
              "ustar\0"
              "00",
              8);
  // The checksum is defined with its own field counted as spaces, so this must follow every other
  // field. Six digits and a NUL then replace seven of the spaces, and the eighth stays.
  std::memset(&header[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  char text[8];
  std::snprintf(text, sizeof text, "%06o", sum);
  std::memcpy(&header[148], text, 7);
  std::string padded = data;
  // Rounds up to whole 512-byte blocks: 31 bytes become 512, 513 become 1024, and empty data adds
  // none.
  padded.resize((data.size() + 511) / 512 * 512, '\0');
  return header + padded;
}

std::string UstarEnd() { return std::string(1024, '\0'); }

namespace {

// Low byte first: 0x8000 in two bytes gives 00 80. The shift limits bytes to 8.
void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// A block: its CRC (the low half of the CRC-32 of the rest of the header) in front.
std::string RarBlock(const std::string& rest) {
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size()));
  std::string block;
  Put(block, crc & 0xffff, 2);
  return block + rest;
}

}  // namespace

// Header sizes include the two CRC bytes RarBlock puts in front: 2+1+2+2+6 makes the main header's
// 13, and a file header is 32 plus its name. File data follows its block and is outside the header
// CRC; it has a CRC-32 of its own. All files share one time stamp.
std::string StoredRar(const std::vector<std::pair<std::string, std::string>>& files, std::uint32_t dosDateTime) {
  // The length is given because the signature ends in a NUL, which would otherwise end the string
  // early.
  std::string rar("Rar!\x1a\x07\x00", 7);
  std::string main;
  Put(main, 0x73, 1);  // archive header
  Put(main, 0, 2);     // flags
  Put(main, 13, 2);    // its size
  Put(main, 0, 6);     // reserved
  rar += RarBlock(main);
  for (const auto& [name, data] : files) {
    std::string head;
    Put(head, 0x74, 1);              // file header
    Put(head, 0x8000, 2);            // flags: the data's size follows
    Put(head, 32 + name.size(), 2);  // header size
    Put(head, data.size(), 4);       // packed size
    Put(head, data.size(), 4);       // unpacked size
    Put(head, 3, 1);                 // made on Unix
    Put(head, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())), 4);
    Put(head, dosDateTime, 4);
    Put(head, 20, 1);    // version needed: 2.0
    Put(head, 0x30, 1);  // method: stored
    Put(head, name.size(), 2);
    Put(head, 0100644, 4);  // Unix mode
    head += name;
    rar += RarBlock(head) + data;
  }
  std::string end;
  Put(end, 0x7b, 1);
  Put(end, 0x4000, 2);
  Put(end, 7, 2);
  return rar + RarBlock(end);
}

void OtherFormatsTest::SetUp() {
  root_ = kstr_test::MakeScratchFolder("kstr-other").string();
  ASSERT_FALSE(root_.empty());
  drive_ = root_ + "/c";
  ASSERT_EQ(mkdir(drive_.c_str(), 0755), 0);
}

// Gives the owner full rights on each folder before the iterator steps into it, so folders a test
// left locked can be entered and removed. Links are passed over because changing permissions would
// follow them to their target.
void OtherFormatsTest::TearDown() {
  std::error_code ec;
  for (auto& entry : fs::recursive_directory_iterator(root_, ec)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  kstr_test::RemoveScratchFolder(root_);
}

// Splits at white space with no quoting; a word containing a space needs XtractWords.
ProgramRun OtherFormatsTest::Xtract(const std::string& commandLine, const std::string& input) {
  std::vector<std::string> words;
  std::istringstream in(commandLine);
  for (std::string w; in >> w;) words.push_back(w);
  return XtractWords(words, input);
}

ProgramRun OtherFormatsTest::XtractWords(const std::vector<std::string>& words, const std::string& input) {
  std::vector<std::string> argv{std::string(KSTR_DOS_DIR) + "/XTRACT.EXE"};
  argv.insert(argv.end(), words.begin(), words.end());
  // This is the child's whole environment; nothing is inherited from the test run, so the user's
  // drive map and time zone can't change results.
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + root_, "KSTRDRIVES=C=" + drive_, "TZ=UTC",
                               "LANG=C.UTF-8"};
  return Spawn(argv, env, drive_, input, root_);
}

// False means the tool is not installed, so a caller can tell that from a failure: a nonzero exit
// fails the test but still returns true, with the run already stored in result.
bool OtherFormatsTest::Tool(const std::vector<std::string>& argv, const std::string& cwd, ProgramRun* result) {
  if (!ToolInstalled(argv[0])) return false;
  std::vector<std::string> full = argv;
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/"}) {
    if (access((std::string(dir) + argv[0]).c_str(), X_OK) == 0) {
      full[0] = std::string(dir) + argv[0];
      break;
    }
  }
  // The tools run through sh when the words hold a pipe.
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + root_, "TZ=UTC", "LC_ALL=C.UTF-8"};
  ProgramRun run = Spawn(full, env, cwd.empty() ? drive_ : cwd, "", root_);
  if (result != nullptr) *result = run;
  EXPECT_EQ(run.status, 0) << argv[0] << ": " << run.out << run.err;
  return true;
}

void OtherFormatsTest::WriteFile(const std::string& relative, const std::string& data, long mtime) {
  fs::create_directories(fs::path(Host(relative)).parent_path());
  { std::ofstream(Host(relative), std::ios::binary) << data; }
  // The stream's block above has closed the file by now; a later flush would overwrite the time
  // set here. An mtime of 0 keeps the time of writing.
  if (mtime != 0) {
    utimbuf times{mtime, mtime};
    utime(Host(relative).c_str(), &times);
  }
}

std::string OtherFormatsTest::ReadFile(const std::string& relative) const { return kstr_test::ReadAll(Host(relative)); }

bool OtherFormatsTest::Exists(const std::string& relative) const {
  struct stat st;
  return lstat(Host(relative).c_str(), &st) == 0;
}

// Gives -1 when nothing has that name.
long OtherFormatsTest::MTime(const std::string& relative) const {
  struct stat st;
  return lstat(Host(relative).c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

// With links, adds a symbolic link whose target is relative, and a hard link to the guide.
void OtherFormatsTest::MakeTree(const std::string& relative, bool links) {
  for (const TreeFile& f : SampleTree()) WriteFile(relative + "/" + f.path, f.data, f.mtime);
  if (links) {
    ASSERT_EQ(symlink("readme.txt", Host(relative + "/link to readme").c_str()), 0);
    ASSERT_EQ(link(Host(relative + "/docs/guide.txt").c_str(), Host(relative + "/docs/guide copy.txt").c_str()), 0);
  }
  // Folders get their times last: making the files changed them.
  for (const char* folder : {"docs/deep", "docs"}) {
    utimbuf times{900000000, 900000000};
    utime(Host(relative + "/" + folder).c_str(), &times);
  }
}

// Folders themselves are not listed, so an empty one leaves no trace, and a missing start folder
// gives an empty list. Sorting is needed because directory order is unspecified.
std::vector<std::string> OtherFormatsTest::FilesBelow(const std::string& relative) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : fs::recursive_directory_iterator(Host(relative), ec)) {
    if (entry.is_directory() && !entry.is_symlink()) continue;
    names.push_back(fs::relative(entry.path(), Host(relative)).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Matches the mark anywhere in the relative path, so files inside a folder with such a name count
// too.
std::vector<std::string> OtherFormatsTest::TemporariesBelow(const std::string& relative) const {
  std::vector<std::string> found;
  for (const std::string& name : FilesBelow(relative)) {
    if (name.find(".kstr-") != std::string::npos) found.push_back(name);
  }
  return found;
}
