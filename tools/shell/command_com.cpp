// COMMAND.COM: "/C command" runs one command line and returns its exit status; without a
// command the user's own shell runs until it exits. Programs are found as DOS finds them
// (.COM, .EXE, .BAT in the current directory, then along the DOS PATH), then as host programs
// whose DOS-path arguments become host paths. No host shell ever reads a command line, so
// nothing a file name contains can run a command.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "shell/command_line.h"
#include "platform/host/host_exec.h"

namespace {

constexpr int BadCommandStatus = 1;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool HasDosPathSyntax(const std::string& s) {
  return s.find('\\') != std::string::npos ||
         (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])));
}

std::string ExtensionOf(const std::string& name) {
  size_t slash = name.find_last_of("\\:");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Upper(name.substr(dot));
}

// A DOS program found on disk: its host file and its kind (".COM", ".EXE" or ".BAT").
struct FoundProgram {
  std::string HostPath;
  std::string Kind;
};

bool ExistingPlainFile(const std::string& dosPath, std::string& hostPath) {
  if (DosToHostPath(dosPath, hostPath, true) != 0) return false;
  uint8_t attr = 0;
  return HostGetDosAttr(hostPath, attr) == 0 && (attr & DosAttrDirectory) == 0;
}

bool FindInFolder(const std::string& folder, const std::string& name, FoundProgram& found) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
  std::string ext = ExtensionOf(name);
  static const char* const kinds[] = {".COM", ".EXE", ".BAT"};
  for (const char* kind : kinds) {
    if (!ext.empty() && ext != kind) continue;
    std::string candidate = prefix + (ext.empty() ? name + kind : name);
    if (ExistingPlainFile(candidate, found.HostPath)) {
      found.Kind = kind;
      return true;
    }
  }
  return false;
}

// DOS order: a name with a path is looked for there only; otherwise the current directory,
// then each folder of PATH.
bool FindDosProgram(const std::string& name, FoundProgram& found) {
  if (HasDosPathSyntax(name)) {
    size_t cut = name.find_last_of("\\:");
    return FindInFolder(name.substr(0, cut + 1), name.substr(cut + 1), found);
  }
  if (FindInFolder("", name, found)) return true;
  std::string path = DosGetEnv("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (!folder.empty() && FindInFolder(folder, name, found)) return true;
    start = end + 1;
  }
  return false;
}

std::string CurrentHostFolder() {
  std::string host;
  if (DosToHostPath(DosCurDirOf(0), host) != 0) return "";
  return host;
}

// An argument of a host program that names a DOS path, or an existing file by its DOS name,
// is handed over as the host path; switches and other words pass unchanged.
std::string HostArgument(const std::string& word) {
  if (word.empty() || word[0] == '-' || word[0] == '/') return word;
  std::string host;
  if (HasDosPathSyntax(word)) return DosToHostPath(word, host) == 0 ? host : word;
  uint8_t attr = 0;
  if (DosToHostPath(word, host, true) == 0 && HostGetDosAttr(host, attr) == 0) return host;
  return word;
}

// Redirection targets are DOS names; NUL and CON are the DOS devices.
int OpenRedirection(const std::string& dosName, bool output, bool append) {
  std::string upper = Upper(dosName);
  if (upper == "NUL") return open("/dev/null", output ? O_WRONLY : O_RDONLY);
  if (upper == "CON") return open("/dev/tty", output ? O_WRONLY : O_RDONLY);
  std::string host;
  if (DosToHostPath(dosName, host, !output) != 0) return -1;
  int flags = output ? (O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)) : O_RDONLY;
  return open(host.c_str(), flags | O_CLOEXEC, 0666);
}

int RunLine(const std::string& line, int depth);

// Internal commands run in this process, so that CD and a drive change stay in force for the
// rest of a batch file.
using InternalCommand = int (*)(const CommandStage&, int out);

int WriteText(int out, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(out, text.data() + done, text.size() - done);
    if (n <= 0) return 1;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int CmdEcho(const CommandStage& stage, int out) {
  if (Upper(stage.Tail) == "OFF" || Upper(stage.Tail) == "ON") return 0;
  return WriteText(out, stage.Tail + "\r\n");
}

int CmdChDir(const CommandStage& stage, int out) {
  if (stage.Words.size() < 2) return WriteText(out, DosCurDirOf(0) + "\r\n");
  if (DosChDir(stage.Words[1]) != 0) {
    WriteText(2, "Invalid directory\r\n");
    return 1;
  }
  return 0;
}

int CmdRem(const CommandStage&, int) { return 0; }

const std::map<std::string, InternalCommand>& InternalCommands() {
  static const std::map<std::string, InternalCommand> table = {
      {"ECHO", CmdEcho}, {"CD", CmdChDir}, {"CHDIR", CmdChDir}, {"REM", CmdRem}};
  return table;
}

bool IsDriveChange(const std::string& word) {
  return word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0]));
}

// A batch file: each line is a command line; %0 to %9 are the batch name and its arguments.
int RunBatch(const std::string& hostPath, const CommandStage& stage, int depth) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return BadCommandStatus;
  int status = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string expanded;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '%' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
        size_t n = static_cast<size_t>(line[i + 1] - '0');
        if (n < stage.Words.size()) expanded += stage.Words[n];
        ++i;
      } else {
        expanded += line[i];
      }
    }
    size_t first = expanded.find_first_not_of(" \t@");
    if (first == std::string::npos) continue;
    status = RunLine(expanded.substr(first), depth + 1);
  }
  return status;
}

std::string SelfPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// What one stage will start: a host program with its argument vector and environment.
struct PreparedStage {
  std::string Path;
  std::vector<std::string> Argv;
  std::vector<std::string> Env;
};

// 0 when the stage can be started; otherwise the status to return (message written).
int PrepareStage(const CommandStage& stage, PreparedStage& prepared) {
  const std::string& name = stage.Words[0];
  if (InternalCommands().count(Upper(name))) {
    // An internal command inside a pipe runs in a command processor of its own.
    prepared.Path = SelfPath();
    prepared.Argv = {prepared.Path};
    prepared.Env = DosChildEnvironment("/C " + name + " " + stage.Tail);
    return 0;
  }
  FoundProgram found;
  if (FindDosProgram(name, found)) {
    if (found.Kind == ".BAT") {
      // A batch file inside a pipe runs in a command processor of its own.
      prepared.Path = SelfPath();
      prepared.Argv = {prepared.Path};
      prepared.Env = DosChildEnvironment("/C " + name + " " + stage.Tail);
      return 0;
    }
    if (access(found.HostPath.c_str(), X_OK) != 0) {
      WriteText(2, "Cannot run " + name + " on this machine\r\n");
      return BadCommandStatus;
    }
    // Our DOS programs take their command line privately, in the environment.
    prepared.Path = found.HostPath;
    prepared.Argv = {found.HostPath};
    prepared.Env = DosChildEnvironment(stage.Tail);
    return 0;
  }
  if (!HasDosPathSyntax(name)) {
    std::string host = FindHostProgram(name);
    if (!host.empty()) {
      prepared.Path = host;
      prepared.Argv = {host};
      for (size_t i = 1; i < stage.Words.size(); ++i)
        prepared.Argv.push_back(HostArgument(UnquotedWord(stage.Words[i])));
      prepared.Env = DosChildEnvironment("");
      return 0;
    }
  }
  WriteText(2, "Bad command or file name\r\n");
  return BadCommandStatus;
}

int RunSingle(const CommandStage& stage, int depth) {
  const std::string word = Upper(stage.Words[0]);
  if (IsDriveChange(word) && stage.Words.size() == 1) {
    int drive = word[0] - 'A';
    DosSelectDrive(drive);
    if (DosGetCurrentDrive() != drive) {
      WriteText(2, "Invalid drive\r\n");
      return 1;
    }
    return 0;
  }
  auto internal = InternalCommands().find(word);
  if (internal != InternalCommands().end()) {
    int out = 1;
    if (!stage.Output.empty()) {
      out = OpenRedirection(stage.Output, true, stage.Append);
      if (out < 0) {
        WriteText(2, "File creation error\r\n");
        return 1;
      }
    }
    int status = internal->second(stage, out);
    if (out != 1) close(out);
    return status;
  }
  FoundProgram found;
  if (FindDosProgram(stage.Words[0], found) && found.Kind == ".BAT") return RunBatch(found.HostPath, stage, depth);
  return -1;  // not handled here: start it as a program
}

int RunPipeline(const std::vector<CommandStage>& stages) {
  std::vector<PreparedStage> prepared(stages.size());
  for (size_t i = 0; i < stages.size(); ++i) {
    int status = PrepareStage(stages[i], prepared[i]);
    if (status != 0) return status;
  }
  std::string dir = CurrentHostFolder();
  std::vector<int> pids;
  std::vector<int> openFds;
  int previousRead = -1;
  int status = 0;
  for (size_t i = 0; i < stages.size(); ++i) {
    ChildStreams streams;
    std::vector<int> toClose;
    if (previousRead >= 0) streams.In = previousRead;
    int pipeFds[2] = {-1, -1};
    if (i + 1 < stages.size()) {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        WriteText(2, "Cannot make a pipe\r\n");
        status = 1;
        break;
      }
      streams.Out = pipeFds[1];
    }
    int inFile = -1, outFile = -1;
    if (!stages[i].Input.empty()) {
      inFile = OpenRedirection(stages[i].Input, false, false);
      if (inFile < 0) {
        WriteText(2, "File not found\r\n");
        status = 1;
      }
      streams.In = inFile;
    }
    if (status == 0 && !stages[i].Output.empty()) {
      outFile = OpenRedirection(stages[i].Output, true, stages[i].Append);
      if (outFile < 0) {
        WriteText(2, "File creation error\r\n");
        status = 1;
      }
      streams.Out = outFile;
    }
    if (status == 0) {
      int pid = StartHostProgram(prepared[i].Path, prepared[i].Argv, prepared[i].Env, dir, streams, toClose);
      if (pid < 0) {
        WriteText(2, "Bad command or file name\r\n");
        status = BadCommandStatus;
      } else {
        pids.push_back(pid);
      }
    }
    for (int fd : {inFile, outFile, pipeFds[1], previousRead})
      if (fd >= 0) close(fd);
    previousRead = pipeFds[0];
    if (status != 0) break;
  }
  if (previousRead >= 0) close(previousRead);
  for (size_t i = 0; i < pids.size(); ++i) {
    int s = WaitHostProgram(pids[i]);
    if (i + 1 == pids.size() && status == 0) status = s;
  }
  return status;
}

int RunLine(const std::string& line, int depth) {
  if (depth > 16) {
    WriteText(2, "Batch files nested too deeply\r\n");
    return 1;
  }
  std::vector<CommandStage> stages;
  std::string error;
  if (!ParseCommandLine(line, stages, error)) {
    WriteText(2, error + "\r\n");
    return 1;
  }
  if (stages.empty()) return 0;
  if (stages.size() == 1) {
    int status = RunSingle(stages[0], depth);
    if (status >= 0) return status;
  }
  return RunPipeline(stages);
}

// Without a command: the user's own shell, in the current directory, until it exits.
int RunInteractiveShell() {
  const char* shell = std::getenv("SHELL");
  std::string path = FindHostProgram(shell && *shell ? shell : "sh");
  if (path.empty()) path = "/bin/sh";
  int pid = StartHostProgram(path, {path}, DosChildEnvironment(""), CurrentHostFolder(), {}, {});
  if (pid < 0) {
    WriteText(2, "Cannot start the shell\r\n");
    return 1;
  }
  return WaitHostProgram(pid);
}

}  // namespace

int main(int argc, char** argv) {
  DosInitHost();
  std::string line = DosCommandLine(argc, argv);
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return RunInteractiveShell();
  line = line.substr(first);
  if (line.size() >= 2 && line[0] == '/' && std::toupper(static_cast<unsigned char>(line[1])) == 'C') {
    line = line.substr(2);
    if (line.find_first_not_of(" \t") == std::string::npos) return 0;
  }
  return RunLine(line, 0);
}
