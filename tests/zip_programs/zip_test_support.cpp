/*
 * Runs DOS programs as child processes against a scratch folder that plays drive C:, and gives
 * tests the means to prepare files there and inspect the results. SetUp must have set root_ and
 * drive_ before the other fixture methods are used. Run and Shell build an argument list and an
 * environment and hand them to Spawn, which passes standard input and output through files in
 * root_, beside the drive and not on it. Archives are then checked through libzip or by walking
 * their raw local headers. The data generators depend only on their arguments, so a failing case
 * can be repeated.
 */
#include "zip_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "../common/scratch_folder.h"
#include "../common/read_all.h"

namespace {

// Built from single bytes, so host byte order and alignment do not matter: 50 4B 03 04 gives
// 0x04034b50. The uint8_t cast stops a signed char from sign-extending. The caller checks that at
// + 3 is inside d.
uint32_t Le32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}
uint16_t Le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

// Runs argv with the given environment, standard input and limits; outputs into files.
RunResult Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                const std::string& input, long fileSizeLimit, long openFileLimit, const std::string& scratch) {
  // These names are the same for each call on one scratch folder, so runs that share it must not
  // overlap.
  std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr", inPath = scratch + "/stdin";
  { std::ofstream(inPath, std::ios::binary) << input; }
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The descriptors from open are inherited across execve as well, so they also occupy numbers
    // below openFileLimit.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // _exit leaves without running the exit handlers or flushing the stream buffers that fork
    // copied from the test process. Status 126 means the folder could not be entered, 127 below
    // that the program could not be started.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG, as on a full disk
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own. The limit
      // also covers the files that receive stdout and stderr.
      rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (openFileLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(openFileLimit), static_cast<rlim_t>(openFileLimit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The pointers refer to strings owned by argv and env, which stay alive until execve has
    // copied them. Both lists must end in a null pointer.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // No PATH search happens here, so argv[0] has to be a path. The call returns only when it
    // fails.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // Waiting first ensures that the program has finished writing before its output files are read.
  waitpid(pid, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = kstr_test::ReadAll(outPath);
  result.err = kstr_test::ReadAll(errPath);
  return result;
}

}  // namespace

void ZipProgramTest::SetUp() {
  root_ = kstr_test::MakeScratchFolder("kstr-zip").string();
  ASSERT_FALSE(root_.empty());
  drive_ = root_ + "/c";
  ASSERT_EQ(mkdir(drive_.c_str(), 0755), 0);
}

void ZipProgramTest::TearDown() {
  std::error_code ec;
  // A test may have taken permissions away; the owner's are added back so that the tree can be
  // listed and deleted.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // The iterator opens a folder only when it advances past that entry, after the body has restored
  // its permissions, so locked folders inside locked folders are reached too.
  for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ec)) {
    if (entry.is_directory())
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ec);
  }
  kstr_test::RemoveScratchFolder(root_);
}

RunResult ZipProgramTest::Run(const std::string& program, const std::string& commandLine, const RunOptions& options) {
  std::vector<std::string> argv{std::string(KSTR_DOS_DIR) + "/" + program};
  // The environment starts from a fixed list instead of the caller's, so results do not depend on
  // the shell that started the tests; only TZ is carried over.
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + root_, "KSTRDRIVES=C=" + drive_};
  // A zone the test gives wins over the one it runs in.
  const bool zoneGiven =
      std::any_of(options.env.begin(), options.env.end(), [](const auto& v) { return v.first == "TZ"; });
  if (const char* tz = std::getenv("TZ"); tz != nullptr && !zoneGiven) env.push_back(std::string("TZ=") + tz);
  if (options.privateChannel) {
    env.push_back("KSTRCMDLINE=" + commandLine);
  } else {
    // Splits at white space only, and quotes have no meaning: -a "X Y" becomes the three words -a,
    // "X and Y". Use privateChannel to pass the line whole.
    std::istringstream words(commandLine);
    for (std::string w; words >> w;) argv.push_back(w);
  }
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
  std::string cwd = options.cwdSub.empty() ? drive_ : drive_ + "/" + options.cwdSub;
  return Spawn(argv, env, cwd, options.input, options.fileSizeLimit, options.openFileLimit, root_);
}

RunResult ZipProgramTest::Shell(const std::vector<std::string>& argv, const std::string& cwd) {
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + root_};
  // Unlike cwdSub, cwd is a full host path. The two -1 values leave the limits as they are.
  return Spawn(argv, env, cwd.empty() ? drive_ : cwd, "", -1, -1, root_);
}

void ZipProgramTest::WriteFile(const std::string& relative, const std::string& data, long mtime) {
  std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
  { std::ofstream(Host(relative), std::ios::binary) << data; }
  // 0 keeps the time of writing. The stream is already closed here, so no later write changes the
  // time set below.
  if (mtime != 0) {
    utimbuf times{mtime, mtime};
    utime(Host(relative).c_str(), &times);
  }
}

std::string ZipProgramTest::ReadFile(const std::string& relative) const { return kstr_test::ReadAll(Host(relative)); }

bool ZipProgramTest::Exists(const std::string& relative) const {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(Host(relative).c_str(), &st) == 0;
}

std::vector<std::string> ZipProgramTest::FolderNames(const std::string& relative) const {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(Host(relative)))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ArchiveNames(const std::string& hostArchive) {
  std::vector<std::string> names;
  int code = 0;
  zip_t* z = zip_open(hostArchive.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) return names;
  // ZIP_FL_ENC_RAW returns names as stored, without character set conversion, so they compare byte
  // for byte.
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    names.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  zip_discard(z);
  return names;
}

std::string ArchiveMemberData(const std::string& hostArchive, const std::string& name) {
  int code = 0;
  zip_t* z = zip_open(hostArchive.c_str(), ZIP_RDONLY, &code);
  // The marker texts take the place of data, so a failed comparison shows what was wrong.
  if (z == nullptr) return "<no archive>";
  std::string data;
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (f == nullptr) {
    zip_discard(z);
    return "<no member>";
  }
  char buffer[65536];
  for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<size_t>(n));
  zip_fclose(f);
  zip_discard(z);
  return data;
}

std::vector<LocalHeader> ReadLocalHeaders(const std::string& hostArchive) {
  std::string d = kstr_test::ReadAll(hostArchive);
  std::vector<LocalHeader> headers;
  size_t p = 0;
  // 30 bytes is the fixed part of a local header; checking for it first keeps the Le16 and Le32
  // reads below inside d.
  while (p + 30 <= d.size() && Le32(d, p) == 0x04034b50) {
    LocalHeader h;
    h.flags = Le16(d, p + 6);
    h.method = Le16(d, p + 8);
    h.dosTime = static_cast<uint32_t>(Le16(d, p + 12)) << 16 | Le16(d, p + 10);
    h.crc = Le32(d, p + 14);
    h.compressedSize = Le32(d, p + 18);
    h.size = Le32(d, p + 22);
    uint16_t nameLength = Le16(d, p + 26), extraLength = Le16(d, p + 28);
    h.name = d.substr(p + 30, nameLength);
    headers.push_back(h);
    // Relies on the compressed size being filled in in the local header. With a 5-byte name, no
    // extra field and 100 data bytes, the next header is 135 bytes further on.
    p += 30 + nameLength + extraLength + h.compressedSize;
  }
  return headers;
}

std::string TextData(size_t size, unsigned seed) {
  static const char* words[] = {"archive",   "member", "DOS",  "window", "panel", "file",   "compress", "the", "of",
                                "directory", "PKZIP",  "text", "line",   "and",   "record", "42",       "1989"};
  // The standard fixes the output sequence of mt19937, so using it without a distribution gives
  // the same text with different libraries.
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += words[rng() % (sizeof words / sizeof *words)];
    text += rng() % 9 == 0 ? "\r\n" : " ";
  }
  // The loop may overshoot by part of a word, which is cut off here.
  text.resize(size);
  return text;
}

std::string BinaryData(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  return data;
}

std::string StructuredBinary(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data;
  while (data.size() < size) {
    // Each record is a running offset, a number below 512, a zero and a number below 7, 16 bytes
    // in all. For size 40, three records make 48 bytes and the last is cut. Braces evaluate left
    // to right, so the order of the two draws is fixed.
    uint32_t record[4] = {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(rng() % 512), 0,
                          static_cast<uint32_t>(rng() % 7)};
    data.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  data.resize(size);
  return data;
}

std::string DataEndingIn(DataEnding ending, size_t size, unsigned seed) {
  // For Run with size 5000 and seed 27 this gives 1000 times 'b', then 4000 newlines; at 1000
  // bytes or fewer no newlines follow.
  const size_t head = std::min<size_t>(size, 1000);
  switch (ending) {
    case DataEnding::Run: return std::string(head, static_cast<char>('a' + seed % 26)) + std::string(size - head, '\n');
    case DataEnding::RandomBytes: return TextData(size / 2, seed) + BinaryData(size - size / 2, seed + 1);
    case DataEnding::Text: break;
  }
  return TextData(size, seed);
}

const char* DataEndingName(DataEnding ending) {
  // Indexed by the enumerator's value, so the order must match DataEnding.
  static const char* const Names[] = {"a run", "random bytes", "text"};
  return Names[static_cast<int>(ending)];
}
