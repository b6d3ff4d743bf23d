/*
 * Gives the engine tests their scratch folders, whole-file reads and writes, a way to run
 * installed programs, and codecs that work on memory. Peer checks ask ToolInstalled first and then
 * call RunTool, which runs the program in a given folder and hands back its output and a status.
 * Decode and Encode drive the engine's streaming interfaces through lambdas over byte vectors, so
 * a codec can be tested without an archive around it. The data generators use fixed or given
 * seeds, which makes a failing input come back the same on the next run.
 */
#include "arc_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include "../common/scratch_folder.h"

namespace arctest {

TempDir::TempDir() : path(kstr_test::MakeScratchFolder("arcengine").string()) {}

TempDir::~TempDir() { kstr_test::RemoveScratchFolder(path); }

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers that
// must tell them apart need another check.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string Sample(const std::string& name) { return std::string(ARC_SAMPLES_DIR) + "/" + name; }

// Besides the exit status there are two negative results: -2 when a signal ended the program,
// which callers may use to try again, and -1 when it could not be run. A failed chdir in the child
// shows as 126.
int RunTool(const std::vector<std::string>& argv, const std::string& dir, std::string* output) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop below would never see end of file.
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  // The pipe is drained before waitpid: a child with more output than the pipe holds would block
  // on writing while the parent waited for its exit.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  if (WIFSIGNALED(status)) return -2;
  // 127 is what the child returns after a failed execvp, so a program that itself exits with 127
  // is reported as not started too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return WEXITSTATUS(status);
}

bool ToolInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    // The last entry has no colon after it. Taking the string's end makes start one past the size,
    // which ends the loop: for "/usr/bin:/bin" (13 characters) start goes 0, 9, 14.
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

arc::ArcError Decode(unsigned method, const Bytes& compressed, uint64_t size, Bytes& plain) {
  plain.clear();
  size_t at = 0;
  arc::ByteSource source = [&](uint8_t* data, size_t want) -> long {
    // At the end of the input this gives 0 bytes, which is how the decoder learns that there is no
    // more.
    size_t n = std::min(want, compressed.size() - at);
    std::copy_n(compressed.begin() + static_cast<long>(at), n, data);
    at += n;
    return static_cast<long>(n);
  };
  arc::ByteSink sink = [&](const uint8_t* data, size_t n) {
    plain.insert(plain.end(), data, data + n);
    return true;
  };
  arc::DecodeResult result = arc::DecodeMember(method, source, size, sink);
  if (result.Error != arc::ArcError::None) return result.Error;
  if (result.Produced != size) return arc::ArcError::SizeMismatch;
  // The decoder's own CRC is compared with one taken over the bytes the sink received, so a
  // decoder that counts and delivers different bytes fails.
  if (result.Crc != arc::ArcCrc16(plain.data(), plain.size())) return arc::ArcError::BadCrc;
  return arc::ArcError::None;
}

Bytes Encode(unsigned method, const Bytes& plain) {
  Bytes out;
  arc::ArcEncoderPtr encoder = arc::CreateArcEncoder(method, [&](const uint8_t* data, size_t n) {
    out.insert(out.end(), data, data + n);
    return true;
  });
  if (!encoder) return {};
  // Feed in uneven pieces: the encoders keep their state across calls.
  for (size_t at = 0; at < plain.size();) {
    // The pieces grow from the start as 1, 2, 4, 8 and so on, because at is 0, 1, 3, 7; past 7919
    // the remainder wraps, and at 8191 the piece is 273 bytes.
    size_t n = std::min<size_t>(plain.size() - at, 1 + (at % 7919));
    arc::ArcEncoderPut(*encoder, plain.data() + at, n);
    at += n;
  }
  arc::ArcEncoderFinish(*encoder);
  return out;
}

Bytes TextData(size_t size) {
  static const char* kWords[] = {"archive ", "member ",  "header ", "the ", "of ",
                                 "crunch ",  "squeeze ", "\r\n",    "DOS ", "1989 "};
  Bytes out;
  // The fixed seed makes a shorter text a prefix of a longer one: TextData(300) equals the first
  // 300 bytes of TextData(5000).
  std::mt19937 random(7);
  while (out.size() < size) {
    const char* word = kWords[random() % std::size(kWords)];
    for (const char* p = word; *p && out.size() < size; ++p) out.push_back(static_cast<uint8_t>(*p));
  }
  return out;
}

Bytes RandomData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

}  // namespace arctest
