// The DOS environment, the environment handed to a child, and the DOS command line.
#pragma once
#include <string>
#include <vector>

// Value of a variable of the DOS environment (the host environment with PATH and COMSPEC in
// DOS form; host PATH folders outside every drive drop out). The name is compared exactly.
// Empty when not set.
std::string DosGetEnv(const std::string& name);
// The whole DOS environment as "NAME=value" strings, in host order.
std::vector<std::string> DosEnvironment();

// The host environment for a child process ("NAME=value"): host PATH and COMSPEC, plus
// KSTRDRIVES, KSTRDOSDIRS and KSTRDOSDRIVE so that a child calling DosInitHost resolves DOS
// paths exactly as this process does. A non-empty commandLine goes in KSTRCMDLINE (the
// private command-line channel); any inherited KSTRCMDLINE is dropped.
std::vector<std::string> DosChildEnvironment(const std::string& commandLine = "");

// The DOS command line of this program: KSTRCMDLINE when set (then unset, so it does not
// reach grandchildren), else argv[1..] joined by single blanks.
std::string DosCommandLine(int argc, char** argv);

// Splits a command line the way DOS programs do: blanks and tabs separate the words; there
// is no quoting.
std::vector<std::string> DosSplitCommandLine(const std::string& line);
