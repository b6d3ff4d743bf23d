// The archivers killed (kill -9) at random moments while they update an archive: the folder
// then holds the old archive or the new one, whole, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/dos_names.h"
#include "../common/scratch_folder.h"
#include "run_child.h"

namespace fs = std::filesystem;

namespace {

struct Updater {
  const char* Program;   // in the DOS folder
  const char* Archive;   // its name in the archive folder
  const char* Update;    // command line run in WORK
  const char* Test;      // its own test command
  const char* PeerTest;  // a peer's test program, found in PATH, run as "<peer> t|-t <archive>"
  const char* PeerSwitch;
};

const Updater Updaters[] = {
    {"ARC.COM", "T.ARC", "a ..\\ARCS\\T.ARC *.*", "t ..\\ARCS\\T.ARC", "arc", "t"},
    {"PKZIP.EXE", "T.ZIP", "-u ..\\ARCS\\T.ZIP *.*", "", "unzip", "-t"},
};

void PrintTo(const Updater& u, std::ostream* os) { *os << u.Program << " updating " << u.Archive; }

// The peer's program where PATH finds it, or empty when it is not installed.
std::string InstalledPeer(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

class KilledUpdate : public ::testing::TestWithParam<Updater> {
 protected:
  void SetUp() override {
    root = kstr_test::MakeScratchFolder("kstr-kill");
    ASSERT_FALSE(root.empty());
    peer = InstalledPeer(GetParam().PeerTest);
    fs::create_directories(root / "WORK");
    fs::create_directories(root / "ARCS");
    std::mt19937 random(7);
    // Text that compresses, so each update takes long enough to be caught in the middle, and
    // noise that an update copies from the old archive.
    for (int f = 0; f < 24; ++f) {
      std::ofstream out(root / "WORK" / ("F" + std::to_string(f) + ".TXT"), std::ios::binary);
      for (int line = 0; line < 6000; ++line) out << "line " << random() % 5000 << " of file " << f << "\r\n";
    }
    std::vector<uint32_t> noise(4 << 20);
    for (uint32_t& word : noise) word = random();
    std::ofstream(root / "WORK" / "NOISE.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(noise.data()), std::streamsize(noise.size() * sizeof(uint32_t)));
  }
  void TearDown() override { kstr_test::RemoveScratchFolder(root); }

  std::vector<std::pair<std::string, std::string>> Env(const std::string& commandLine) const {
    return {{"KSTRDRIVES", "C=" + root.string()},
            {"KSTRDOSDIRS", "C:\\WORK"},
            {"KSTRDOSDRIVE", "C"},
            {"KSTRCMDLINE", commandLine}};
  }
  std::string ProgramPath() const { return std::string(KSTR_DOS_DIR) + "/" + GetParam().Program; }

  // Starts the update with its output discarded; the caller waits for it.
  pid_t Start() {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    for (auto& [name, value] : Env(GetParam().Update)) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ProgramPath();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string work = (root / "WORK").string();
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The archive folder holds the archive alone, and it tests whole. A kill between the two
  // names of a replace may leave the killed program's temporary file, for the next look at
  // the folder to remove: after that look there is nothing else.
  void ExpectOnlyAValidArchive(int round, pid_t killed = 0) {
    const std::string leftover = ".kstr-" + std::to_string(killed) + "-";
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(root / "ARCS")) {
      std::string name = e.path().filename().string();
      if (killed == 0 || name.rfind(leftover, 0) != 0) names.push_back(name);
    }
    ASSERT_EQ(names, std::vector<std::string>{GetParam().Archive}) << "after kill " << round;
    std::vector<DosNamedEntry> listed;
    ASSERT_EQ(ListDosFolder((root / "ARCS").string(), listed), 0);
    names.clear();
    for (auto& e : fs::directory_iterator(root / "ARCS")) names.push_back(e.path().filename().string());
    ASSERT_EQ(names, std::vector<std::string>{GetParam().Archive}) << "after kill " << round << " and a look";
    std::string archive = (root / "ARCS" / GetParam().Archive).string();
    if (*GetParam().Test) {
      ChildResult own = RunChild(ProgramPath(), {}, Env(GetParam().Test), "", (root / "WORK").string());
      EXPECT_EQ(own.status, 0) << "after kill " << round << ": " << own.out << own.err;
    }
    if (!peer.empty()) {
      ChildResult checked = RunChild(peer, {GetParam().PeerSwitch, archive});
      EXPECT_EQ(checked.status, 0) << peer << " after kill " << round << ": " << checked.out << checked.err;
    }
  }

  fs::path root;
  std::string peer;  // empty: not installed
};

TEST_P(KilledUpdate, LeavesTheOldOrTheNewArchiveAndNothingElse) {
  // The build's own program is part of the build: missing, it is a failure.
  ASSERT_EQ(access(ProgramPath().c_str(), X_OK), 0) << ProgramPath() << " is not built";
  // The archive made, then one whole update timed: the kills fall anywhere in that time.
  int status = 0;
  std::chrono::microseconds took{};
  for (int run = 0; run < 2; ++run) {
    std::ofstream(root / "WORK" / "F0.TXT", std::ios::app) << "run " << run << "\r\n";
    auto started = std::chrono::steady_clock::now();
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  }
  ExpectOnlyAValidArchive(0);
  std::mt19937 random(42);
  for (int round = 1; round <= 20; ++round) {
    // Each update changes a file, so that old and new archives differ.
    std::ofstream(root / "WORK" / "F0.TXT", std::ios::app) << "round " << round << "\r\n";
    pid_t pid = Start();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (took.count() + 1)));
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ExpectOnlyAValidArchive(round, pid);
    if (HasFatalFailure()) return;
  }
  // The own checks ran; the peer's only where it is installed.
  if (peer.empty()) GTEST_SKIP() << "the peer check left out: " << GetParam().PeerTest << " is not installed";
}

INSTANTIATE_TEST_SUITE_P(Archivers, KilledUpdate, ::testing::ValuesIn(Updaters),
                         [](const ::testing::TestParamInfo<Updater>& info) {
                           return std::string(info.param.Archive).substr(2);  // ARC, ZIP
                         });

}  // namespace
