// Runs one shared piece as a program: "ask <question>", "line <max>", "print <text>...",
// "status"; with no recognised word, the DOS command line's words with "@lists" read, one
// "[word]" each. Prints what it got, so a test can read the outcome from standard output.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/console_prompt.h"
#include "common/tool_args.h"
#include "platform/host/dos_drives.h"
#include "platform/host/printer.h"

int main(int argc, char** argv) {
  DosInitHost();
  std::string what = argc >= 2 ? argv[1] : "";
  if (what == "ask" && argc == 3) {
    bool yes = AskYesNo(argv[2]);
    std::printf("[%s]\n", yes ? "yes" : "no");
    return 0;
  }
  if (what == "line" && argc == 3) {
    std::string line;
    bool got = ReadConsoleLine("> ", std::strtoul(argv[2], nullptr, 10), line);
    std::printf("[%s:%s]\n", got ? "got" : "eof", line.c_str());
    return 0;
  }
  if (what == "status") {
    OpenPrinterChannel();
    std::printf("%02X\n", PrinterStatus());
    return 0;
  }
  if (what == "print") {
    OpenPrinterChannel();
    bool ok = true;
    for (int i = 2; i < argc; ++i) ok = PrinterWriteLine(argv[i]) && ok;
    ClosePrinterChannel();
    std::printf("%s\n", ok ? "printed" : "failed");
    return ok ? 0 : 1;
  }
  std::vector<std::string> words = ToolCommandWords(argc, argv);
  std::string failed;
  int error = ExpandListWords(words, failed);
  for (const std::string& word : words) std::printf("[%s]", word.c_str());
  std::printf("\n");
  if (error) std::printf("error %d on %s\n", error, failed.c_str());
  return error ? 1 : 0;
}
