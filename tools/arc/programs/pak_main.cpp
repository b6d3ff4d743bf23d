// PAK.EXE: PAK <letter> [/switches] <archive>[.PAK] [names] [target]
// Letters: a add, f freshen, u update, m move in, E extract, X extract and remove, V view,
// T test, D delete, P to standard output. Switches: /R remarks, /G<password>, /WP ask before
// overwriting, /WO overwrite older files, /WA overwrite all.
#include <cctype>
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: PAK <command> [/switches] <archive>[.PAK] [names | @list] [target]\n"
    "Commands: A add, F freshen, U update, M move into the archive, E extract,\n"
    "          X extract and remove, V view, T test, D delete, P to standard output\n"
    "Switches: /R remarks (ask them when adding, show them with V), /G<password>,\n"
    "          /WP ask before overwriting, /WO overwrite older files, /WA overwrite all\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words, switches;
  // The code below reads words[0] and words[1] without checking the count, so anything but GoOn
  // must end the run here with the code returned.
  if (int end = StartArcProgram("PAK", Usage, 2, argc, argv, words, &switches, {"/R", "/WP", "/WO", "/WA"});
      end != GoOn)
    return end;
  if (words[0].size() != 1) {
    Complain("unknown command " + words[0]);
    std::cout << Usage;
    return ExitFatal;
  }
  // toupper is undefined for a negative char, hence the cast; the upper-case letter lets "e" and
  // "E" reach the same case.
  char command = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0][0])));
  bool remarks = false;
  std::string password;
  Overwrite policy = Overwrite::Ask;
  // Switches apply in the order typed, so of several overwrite switches the last one wins: "/WO
  // /WA" ends as Always.
  for (const std::string& s : switches) {
    // The upper-case copy serves only to recognise the switch. The password is cut from s itself,
    // so "/gKey" gives "Key" with its case kept, and a bare "/G" gives an empty password.
    std::string upper = UpperText(s);
    if (upper == "/R")
      remarks = true;
    else if (upper.rfind("/G", 0) == 0)
      password = s.substr(2);
    else if (upper == "/WP")
      policy = Overwrite::Ask;
    else if (upper == "/WO")
      policy = Overwrite::IfNewer;
    else if (upper == "/WA")
      policy = Overwrite::Always;
    else {
      Complain("unknown switch " + s);
      std::cout << Usage;
      return ExitFatal;
    }
  }
  bool adding = command == 'A' || command == 'F' || command == 'U' || command == 'M';
  ArchiveName archive;
  // Reading an archive needs it to exist, and a name without extension is tried as .PAK, then as
  // .ARC. Adding passes no second extension, so "PAK A X" makes or changes X.PAK even where only
  // X.ARC exists.
  int error = ResolveArchive(words[1], ".PAK", !adding, archive, adding ? nullptr : ".ARC");
  if (error != 0) return RefuseArchiveWord(error, words[1]);
  std::vector<std::string> rest(words.begin() + 2, words.end());
  if (adding) {
    AddRequest request;
    // A and M both use the Add kind; M differs only in the Move flag set next.
    request.Kind = command == 'F' ? AddKind::Freshen : command == 'U' ? AddKind::Update : AddKind::Add;
    request.Move = command == 'M';
    request.FileSpecs = rest;
    request.Password = password;
    request.AskRemarks = remarks;
    request.Trailer = arc::TrailerKind::Pak;
    request.Methods = arc::kClassicMethods | arc::MethodBit(arc::MethodSquashed);
    return RunAdd(archive, request);
  }
  switch (command) {
    case 'E':
    case 'X':
    case 'T':
    case 'P': {
      ExtractRequest request;
      // E and X share ToFiles; X additionally sets RemoveAfter, which takes out the members that
      // were extracted once the run is over.
      request.Mode = command == 'T' ? ExtractMode::Test : command == 'P' ? ExtractMode::ToStdout : ExtractMode::ToFiles;
      request.Policy = policy;
      request.Password = password;
      request.RemoveAfter = command == 'X';
      // SortExtractWords has already told the user which folder is missing, so only the exit code
      // is left to give.
      if (!SortExtractWords(rest, request)) return ExitFatal;
      return RunExtract(archive, request);
    }
    case 'V': return RunList(archive, rest, remarks ? ListStyle::Remarks : ListStyle::Verbose);
    case 'L': return RunList(archive, rest, ListStyle::Brief);
    case 'D': return RunDelete(archive, rest);
  }
  // A single letter with no case ends up here, after the archive word was resolved; words[0] shows
  // it as typed.
  Complain(std::string("unknown command ") + words[0]);
  std::cout << Usage;
  return ExitFatal;
}
