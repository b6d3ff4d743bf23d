// ARC.COM: ARC <command>[options][g<password>] <archive>[.ARC] [names]
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: ARC <command>[options] <archive>[.ARC] [names | @list]\n"
    "Commands: a add, m move, u update, f freshen, d delete, e or x extract,\n"
    "          p print to standard output, t test, l list, v verbose list\n"
    "Options:  o overwrite existing files, s store only, g<password> (last)\n"
    "An extract name with a folder (C:\\OUT\\*.*) writes the members there.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  // The minimum of two words is what makes words[0], words[1] and words.begin() + 2 below valid.
  if (int end = StartArcProgram("ARC", Usage, 2, argc, argv, words); end != GoOn) return end;
  std::string letters, password;
  SplitCommandWord(words[0], letters, password);
  if (letters.empty()) {
    Complain("no command in \"" + words[0] + "\"");
    return ExitFatal;
  }
  char command = letters[0];
  // The first letter is the command and the rest are options, so "eo" gives command 'e' with
  // options "o".
  std::string options = letters.substr(1);
  std::vector<std::string> names(words.begin() + 2, words.end());
  // These four commands may start a new archive, so ResolveArchive is told that the file need not
  // exist; for every other letter a missing archive ends the run.
  bool adding = command == 'a' || command == 'm' || command == 'u' || command == 'f';
  ArchiveName archive;
  int error = ResolveArchive(words[1], ".ARC", !adding, archive);
  if (error != 0) return RefuseArchiveWord(error, words[1]);
  if (adding) {
    AddRequest request;
    // Only 'u' and 'f' have a kind of their own; 'm' is a plain Add whose Move flag has the files
    // deleted after success.
    request.Kind = command == 'u' ? AddKind::Update : command == 'f' ? AddKind::Freshen : AddKind::Add;
    request.Move = command == 'm';
    request.FileSpecs = names;
    request.Password = password;
    // Narrowing Methods to the stored bit leaves no compressing method to choose from. Without 's'
    // the request keeps its default set.
    if (options.find('s') != std::string::npos) request.Methods = arc::MethodBit(arc::MethodStored);
    return RunAdd(archive, request);
  }
  switch (command) {
    case 'e':
    case 'x':
    case 'p':
    case 't': {
      ExtractRequest request;
      request.Mode = command == 'p' ? ExtractMode::ToStdout : command == 't' ? ExtractMode::Test : ExtractMode::ToFiles;
      request.Policy = options.find('o') != std::string::npos ? Overwrite::Always : Overwrite::Ask;
      request.Password = password;
      if (!SortExtractWords(names, request)) return ExitFatal;
      return RunExtract(archive, request);
    }
    case 'd': return RunDelete(archive, names);
    case 'l': return RunList(archive, names, ListStyle::Brief);
    case 'v': return RunList(archive, names, ListStyle::Verbose);
  }
  // A wrong command letter is noticed only here, after the archive has been resolved, so with a
  // missing archive the user sees that message instead.
  Complain(std::string("unknown command \"") + command + "\"");
  std::cout << Usage;
  return ExitFatal;
}
