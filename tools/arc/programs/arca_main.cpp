// ARCA.COM: ARCA <archive>[.ARC] [names | @list] [/D]. Always appends; /D deletes the files
// once the archive is in place.
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: ARCA <archive>[.ARC] [names | @list] [/D]\n"
    "Appends the files to the archive; /D deletes them afterwards.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words, switches;
  if (int end = StartArcProgram("ARCA", Usage, 1, argc, argv, words, &switches, {"/D"}); end != GoOn) return end;
  AddRequest request;
  request.Append = true;
  // Crunched or packed (or stored when neither helps), never squeezed.
  request.Methods =
      arc::MethodBit(arc::MethodStored) | arc::MethodBit(arc::MethodPacked) | arc::MethodBit(arc::MethodCrunched);
  for (const std::string& s : switches) {
    if (UpperText(s) == "/D") {
      request.Move = true;
      continue;
    }
    Complain("unknown switch " + s);
    std::cout << Usage;
    return ExitFatal;
  }
  ArchiveName archive;
  if (int error = ResolveArchive(words[0], ".ARC", false, archive); error != 0)
    return RefuseArchiveWord(error, words[0]);
  request.FileSpecs.assign(words.begin() + 1, words.end());
  return RunAdd(archive, request);
}
