/*
 * Reads a command line in one pass, filling a current stage that "|" or the end of the line closes
 * and appends to the list. Each argument goes both into Words and, with its original blanks, into
 * Tail; redirections go into neither.
 */
#include "shell/command_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the word starting at i (after blanks); stops at a blank or an operator. A word that
// begins with a double quote runs to the next one, quotes kept: blanks and operators inside it
// belong to the word.
std::string ReadWord(const std::string& s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && s[i] == '"') {
    size_t close = s.find('"', i + 1);
    i = close == std::string::npos ? s.size() : close + 1;
    return s.substr(start, i - start);
  }
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '|' && s[i] != '<' && s[i] != '>') ++i;
  return s.substr(start, i - start);
}

void Trim(std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  s = s.substr(a, b - a);
}

}  // namespace

std::string UnquotedWord(const std::string& word) {
  // A single quote character, or a word whose quote was never closed, comes back unchanged.
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return word;
  return word.substr(1, word.size() - 2);
}

bool ParseCommandLine(const std::string& line, std::vector<CommandStage>& stages, std::string& error) {
  stages.clear();
  CommandStage stage;
  size_t i = 0;
  auto finishStage = [&]() -> bool {
    Trim(stage.Tail);
    // A stage with only a redirection, such as "> out", also fails here.
    if (stage.Words.empty()) {
      error = "Invalid command: empty stage";
      return false;
    }
    stages.push_back(std::move(stage));
    // The moved-from stage is replaced so that no redirection or Append flag carries over to the
    // next one.
    stage = CommandStage{};
    return true;
  };
  while (i < line.size()) {
    char c = line[i];
    if (IsBlank(c)) {
      // Blanks before the program name are dropped, later ones kept. "A x > out y" gives the Tail
      // "x  y", with the blanks from both sides of the redirection.
      if (!stage.Words.empty()) stage.Tail += c;
      ++i;
    } else if (c == '|') {
      ++i;
      if (!finishStage()) return false;
    } else if (c == '<' || c == '>') {
      bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
      i += append ? 2 : 1;
      std::string file = UnquotedWord(ReadWord(line, i));
      if (file.empty()) {
        error = "Invalid redirection: file name missing";
        return false;
      }
      if (c == '<') {
        // A later redirection of the same direction replaces the earlier one.
        stage.Input = file;
      } else {
        stage.Output = file;
        stage.Append = append;
      }
    } else {
      std::string word = ReadWord(line, i);
      if (!stage.Words.empty()) stage.Tail += word;
      stage.Words.push_back(word);
    }
  }
  // A blank line succeeds with no stages. "A |" does not pass here, because one stage is already
  // stored, and fails in finishStage.
  if (stages.empty() && stage.Words.empty() && stage.Input.empty() && stage.Output.empty()) return true;
  return finishStage();
}
