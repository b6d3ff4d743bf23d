#include "platform/run_program.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/heap.h"
#include "platform/host/dos_disk.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_time.h"
#include "platform/host/host_exec.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace {

constexpr size_t MaxCommand = 255;
constexpr size_t MaxParameters = 127;  // the DOS command tail
constexpr size_t MaxProgramName = 127;

// The terminal modes before a child ran: a child that leaves the terminal raw or without echo
// must not leave the program's screen that way.
struct TerminalModes {
  bool Saved = false;
  termios Modes{};
  void Save() { Saved = isatty(0) && tcgetattr(0, &Modes) == 0; }
  void Restore() const {
    if (Saved) tcsetattr(0, TCSANOW, &Modes);
  }
};

}  // namespace

void InitRunProgram() {
  // The emulated heap has no fixed DOS memory block to shrink; what a child may use is what the
  // heap has free, so nothing needs recording beyond making the arena exist.
  (void)MemAvail();
}

std::string CommandProcessorParameters(const std::string& command) {
  std::string copy = command.substr(0, MaxCommand);
  if (copy.empty()) return "";
  return ("/C " + copy).substr(0, MaxParameters);
}

std::int16_t RunProgram(const std::string& command) {
  int ignored = 0;
  return RunProgram(command, ignored);
}

std::int16_t RunProgram(const std::string& command, int& exitCode) {
  // What DOS would release to the child is the heap's free memory above its used part.
  std::uint32_t releasable = MaxAvail();
  if (releasable != 0 && releasable < MinChildMemory) return -4;

  std::string program = DosGetEnv("COMSPEC").substr(0, MaxProgramName);
  std::string hostProgram;
  if (program.empty() || DosToHostPath(program, hostProgram, true) != 0) return DosErrFileNotFound;

  std::string parameters = CommandProcessorParameters(command);
  std::string folder;
  DosToHostPath(DosCurDirOf(0), folder);

  TerminalModes modes;
  modes.Save();
  bool handOver = !ScreenSuspended();
  if (handOver) SuspendScreen();
  // The child gets Ctrl-C; the program waits for it and is not interrupted itself.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  std::int16_t status = 0;
  int pid = StartHostProgram(hostProgram, {hostProgram}, DosChildEnvironment(parameters), folder, {}, {});
  if (pid < 0)
    status = static_cast<std::int16_t>(DosErrnoToDos(errno).Error);
  else
    exitCode = WaitHostProgram(pid);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  // Keys typed while the child ran were meant for it (an Esc to stop it): they must not answer
  // the program's next question, a "Press any key" above the child's output first of all.
  if (pid >= 0) FlushKeyboard();
  modes.Restore();
  if (handOver) ResumeScreen();
  return status;
}

std::string GetEnvValue(const std::string& name) {
  std::string key;
  for (char c : name) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (key.empty() || key.back() != '=') key += '=';
  if (key == "=") {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? HostToDosPath(std::string(buf, static_cast<size_t>(n))).substr(0, MaxCommand) : "";
  }
  for (const std::string& entry : DosEnvironment())
    if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size(), MaxCommand);
  return "";
}

std::uint32_t ClockMs() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  DosGetTime(hour, minute, second, hundredths);
  return static_cast<std::uint32_t>(hour) * 3600000u + static_cast<std::uint32_t>(minute) * 60000u +
         static_cast<std::uint32_t>(second) * 1000u + static_cast<std::uint32_t>(hundredths) * 10u;
}

bool DiskSpace(std::uint8_t drive, std::uint16_t& freeClusters, std::uint16_t& totalClusters,
               std::uint16_t& bytesPerSector, std::uint16_t& sectorsPerCluster) {
  DosDiskSpace space{};
  if (!DosGetDiskFree(drive, space)) return false;
  freeClusters = space.FreeClusters;
  totalClusters = space.TotalClusters;
  bytesPerSector = space.BytesPerSector;
  sectorsPerCluster = space.SectorsPerCluster;
  return true;
}
