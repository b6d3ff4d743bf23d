// PKPAK.EXE: PKPAK -<switch>[g<password>] <archive>[.ARC] [names | @list]
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: PKPAK -<switch>[g<password>] <archive>[.ARC] [names | @list]\n"
    "  -a add, -ax add and ask the archive comment, -ac add and ask file comments,\n"
    "  -axc both, -f freshen, -u update, -i add changed files, -m move,\n"
    "  -d delete members, -vc view comments\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  if (int end = StartArcProgram("PKPAK", Usage, 2, argc, argv, words); end != GoOn) return end;
  std::string letters, password;
  // "-axcgKey" splits into letters "axc" and password "Key": the first g, in either case, ends the
  // letters. The letters come back in lower case, so the comparisons below need no upper-case
  // forms.
  SplitCommandWord(words[0], letters, password);
  std::vector<std::string> names(words.begin() + 2, words.end());
  // A word such as "-gKey" holds no letter at all; the '?' matches no command, so it is refused
  // below as an unknown switch.
  char command = letters.empty() ? '?' : letters[0];
  std::string flags = letters.empty() ? "" : letters.substr(1);
  bool adding = command == 'a' || command == 'f' || command == 'u' || command == 'i' || command == 'm';
  if (!adding && command != 'd' && command != 'v') {
    Complain("unknown switch " + words[0]);
    std::cout << Usage;
    return ExitFatal;
  }
  ArchiveName archive;
  // Only d and v insist on an existing archive; the adding commands may name a new one.
  int error = ResolveArchive(words[1], ".ARC", !adding, archive);
  if (error != 0) return RefuseArchiveWord(error, words[1]);
  if (command == 'd') return RunDelete(archive, names);
  if (command == 'v') return RunList(archive, names, ListStyle::Comments);
  AddRequest request;
  // Both a and m come to Add, and m is told apart by Move.
  request.Kind = command == 'f'   ? AddKind::Freshen
                 : command == 'u' ? AddKind::Update
                 : command == 'i' ? AddKind::Changed
                                  : AddKind::Add;
  request.Move = command == 'm';
  request.FileSpecs = names;
  request.Password = password;
  // The letters after the first count for a alone: "-axc" leaves flags "xc" and sets both
  // requests, while "-fx" asks for no comment.
  request.AskArchiveComment = command == 'a' && flags.find('x') != std::string::npos;
  request.AskFileComments = command == 'a' && flags.find('c') != std::string::npos;
  // Squashing joins the classic methods; the smallest result is kept.
  request.Methods = arc::kClassicMethods | arc::MethodBit(arc::MethodSquashed);
  return RunAdd(archive, request);
}
