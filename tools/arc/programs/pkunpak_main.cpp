// PKUNPAK.EXE: PKUNPAK -<switch>[g<password>] <archive>[.ARC] [names | @list] [target]
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: PKUNPAK -<switch>[g<password>] <archive>[.ARC] [names | @list] [target]\n"
    "  -x extract, -r extract replacing existing files, -n extract newer members,\n"
    "  -t test, -c or -C to standard output, -pa or -pb to the printer (text, binary),\n"
    "  -v or -vc view with comments, -d delete the named members\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  // One word is enough here because the archive may stand alone, so the count is checked again
  // once it is known whether a switch came first.
  if (int end = StartArcProgram("PKUNPAK", Usage, 1, argc, argv, words); end != GoOn) return end;
  // The switch may be left out: plain extraction, as "PKUNPAK X.ARC".
  std::string letters = "x", password;
  // Index of the archive word: 0 when the switch is left out, 1 after a switch.
  size_t at = 0;
  if (words[0][0] == '-' || words[0][0] == '/') {
    SplitCommandWord(words[0], letters, password);
    at = 1;
  }
  // Catches a switch with nothing after it: "-x" alone gives at = 1 and one word, and words[at]
  // would lie past the end.
  if (words.size() <= at) {
    std::cout << Usage;
    return ExitFatal;
  }
  ArchiveName archive;
  // No command here creates an archive, so it must exist.
  if (int error = ResolveArchive(words[at], ".ARC", true, archive); error != 0)
    return RefuseArchiveWord(error, words[at]);
  std::vector<std::string> rest(words.begin() + static_cast<long>(at) + 1, words.end());
  // SplitCommandWord clears the default "x", so "-gKey" leaves no letters; it still means
  // extraction, with that password.
  char command = letters.empty() ? 'x' : letters[0];
  if (command == 'v') return RunList(archive, rest, ListStyle::Comments);
  if (command == 'd') return RunDelete(archive, rest);
  ExtractRequest request;
  request.Password = password;
  // Only the first letter picks the case. x, r and n set just the policy and keep the request's
  // default mode; t, c and p set just the mode.
  switch (command) {
    case 'x': request.Policy = Overwrite::Ask; break;
    case 'r': request.Policy = Overwrite::Always; break;
    case 'n': request.Policy = Overwrite::IfNewer; break;
    case 't': request.Mode = ExtractMode::Test; break;
    case 'c': request.Mode = ExtractMode::ToStdout; break;
    case 'p':
      // A b anywhere in the letters selects binary, so "-pb" is binary while "-pa" and a plain
      // "-p" are text.
      request.Mode = letters.find('b') != std::string::npos ? ExtractMode::ToPrinterBinary : ExtractMode::ToPrinterText;
      break;
    default:
      Complain("unknown switch " + words[0]);
      std::cout << Usage;
      return ExitFatal;
  }
  if (!SortExtractWords(rest, request)) return ExitFatal;
  return RunExtract(archive, request);
}
