// The command processor's reading of one DOS command line: pipes and redirections.
#pragma once

#include <string>
#include <vector>

struct CommandStage {
  std::vector<std::string> Words;  // program name, then its arguments
  std::string Tail;                // the argument text after the name, as the program receives it
  std::string Input;               // "<" file
  std::string Output;              // ">" or ">>" file
  bool Append = false;             // ">>"
};

// Splits "A x | B < in > out" into stages. Blanks and tabs separate words; "|", "<", ">" and
// ">>" need no blanks around them. A word in double quotes ("MY FILE.TXT") is one word, kept
// with its quotes, whatever it holds. False (with a reason) for an empty stage or a redirection
// without a file name.
bool ParseCommandLine(const std::string& line, std::vector<CommandStage>& stages, std::string& error);
// A word without the double quotes around it.
std::string UnquotedWord(const std::string& word);
