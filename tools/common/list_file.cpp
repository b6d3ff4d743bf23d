/*
 * Reads a list file whole, in binary so that CR and ^Z reach the parser, and splits it into
 * trimmed names.
 */
#include "common/list_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>

// For example, " A.TXT " CR LF, an empty line and "B.TXT" ^Z "C" yield A.TXT and B.TXT.
std::vector<std::string> ParseListText(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A ^Z ends a DOS text file.
    size_t eof = line.find('\x1a');
    if (eof != std::string_view::npos) {
      line = line.substr(0, eof);
      // Moves start past the end of the text below, which stops the loop.
      end = text.size();
    }
    size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) {
      size_t last = line.find_last_not_of(" \t\r");
      names.emplace_back(line.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return names;
}

int ReadListFile(const std::string& hostPath, std::vector<std::string>& names) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return errno == EACCES ? 5 : 2;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return 30;
  // Names are appended, so what the caller already had in the vector stays.
  for (std::string& name : ParseListText(text)) names.push_back(std::move(name));
  return 0;
}
