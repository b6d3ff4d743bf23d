// Starting host programs for the DOS side: found on the host PATH, run directly (never through
// a host shell), with an environment made by the DOS view.
#pragma once

#include <string>
#include <vector>

// Full path of a host program: a name with a slash is taken as it is (when executable),
// otherwise the folders of the host PATH are tried in order. Empty when not found.
std::string FindHostProgram(const std::string& name);

// Standard streams of a started program: -1 keeps the caller's.
struct ChildStreams {
  int In = -1;
  int Out = -1;
};

// Starts the program (argv[0] names it) in the host folder `dir` (empty: the current one) with
// the environment `env`; returns its process id, or -1 with errno set when it cannot be
// started (the program missing or not executable, the folder missing).
int StartHostProgram(const std::string& path, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& dir, const ChildStreams& streams, const std::vector<int>& closeInChild);

// Waits for the process; its exit status, 128 + the signal when it was killed, -1 on error.
int WaitHostProgram(int pid);

// A program given as "name args" in a variable such as PAGER or EDITOR: its words, when the
// first one names a host program; empty otherwise.
std::vector<std::string> HostCommandFromVariable(const char* variable);

// The host environment of this process as "NAME=value" strings.
std::vector<std::string> CurrentHostEnvironment();
