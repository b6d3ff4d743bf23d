// ARCE.COM: ARCE <archive>[.ARC] [names] [d:outpath] [/R] [/P] [/T] [/Q] [/G<password>]
#include <iostream>

#include "arc_tool.h"
#include "command_words.h"

using namespace arctool;

namespace {

const char* const Usage =
    "Usage: ARCE <archive>[.ARC] [names] [d:outpath] [/R] [/P] [/T] [/Q] [/Gpassword]\n"
    "/R replaces existing files, /P writes to standard output, /T tests,\n"
    "/Q works quietly.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words, switches;
  // The fixed switches are listed so that they stay switches even if the host has a file of that
  // name, such as "/T". The password switch has no fixed text and cannot be listed.
  if (int end = StartArcProgram("ARCE", Usage, 1, argc, argv, words, &switches, {"/R", "/P", "/T", "/Q"}); end != GoOn)
    return end;
  ExtractRequest request;
  for (const std::string& s : switches) {
    // The upper-cased copy serves only for comparing. The password is cut from the word as typed,
    // so "/gSecret" gives "Secret". /P and /T set the same field, so the later one wins.
    std::string upper = UpperText(s);
    if (upper == "/R")
      request.Policy = Overwrite::Always;
    else if (upper == "/P")
      request.Mode = ExtractMode::ToStdout;
    else if (upper == "/T")
      request.Mode = ExtractMode::Test;
    else if (upper == "/Q")
      request.Quiet = true;
    else if (upper.rfind("/G", 0) == 0)
      request.Password = s.substr(2);
    else {
      Complain("unknown switch " + s);
      std::cout << Usage;
      return ExitFatal;
    }
  }
  ArchiveName archive;
  // Unlike the adding programs, this one needs an archive that already exists.
  if (int error = ResolveArchive(words[0], ".ARC", true, archive); error != 0)
    return RefuseArchiveWord(error, words[0]);
  if (!SortExtractWords({words.begin() + 1, words.end()}, request)) return ExitFatal;
  return RunExtract(archive, request);
}
