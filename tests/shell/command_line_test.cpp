/*
 * Checks how ParseCommandLine cuts a command line at the pipe signs into stages and takes the
 * redirections out of their words. A table drives the accepted lines: each is parsed into fresh
 * stages, whose words and tails are compared one by one, then the input of the first stage and the
 * output of the last. A second test gives lines that must be refused with an error text.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace {

// Here words and tails run in parallel, one element for each stage; a new row must give both the
// same length, since one index reads both.
struct ParseCase {
  const char* line;
  std::vector<std::vector<std::string>> words;
  std::vector<std::string> tails;
  std::string input, output;
  bool append;
};

TEST(CommandLine, SplitsStagesAndRedirections) {
  const ParseCase cases[] = {
      {"PKZIP -u  -EB2 C:\\A.ZIP", {{"PKZIP", "-u", "-EB2", "C:\\A.ZIP"}}, {"-u  -EB2 C:\\A.ZIP"}, "", "", false},
      {"ECHO hi>OUT.TXT", {{"ECHO", "hi"}}, {"hi"}, "", "OUT.TXT", false},
      {"SORT<IN.TXT >>LOG", {{"SORT"}}, {""}, "IN.TXT", "LOG", true},
      {"PKUNZIP -c A.ZIP X.TXT | LIST.COM /S",
       {{"PKUNZIP", "-c", "A.ZIP", "X.TXT"}, {"LIST.COM", "/S"}},
       {"-c A.ZIP X.TXT", "/S"},
       "",
       "",
       false},
      // A quoted word is one word, its blanks and operators inside it; the tail keeps the quotes.
      {"ARCE A.ARC \"MY FILE.TXT\" C:\\R",
       {{"ARCE", "A.ARC", "\"MY FILE.TXT\"", "C:\\R"}},
       {"A.ARC \"MY FILE.TXT\" C:\\R"},
       "",
       "",
       false},
      {"ECHO \"a|b >c\">OUT", {{"ECHO", "\"a|b >c\""}}, {"\"a|b >c\""}, "", "OUT", false},
  };
  for (const ParseCase& c : cases) {
    std::vector<CommandStage> stages;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.line, stages, error)) << c.line << ": " << error;
    ASSERT_EQ(stages.size(), c.words.size()) << c.line;
    for (size_t i = 0; i < stages.size(); ++i) {
      EXPECT_EQ(stages[i].Words, c.words[i]) << c.line;
      EXPECT_EQ(stages[i].Tail, c.tails[i]) << c.line;
    }
    EXPECT_EQ(stages[0].Input, c.input) << c.line;
    EXPECT_EQ(stages.back().Output, c.output) << c.line;
    EXPECT_EQ(stages.back().Append, c.append) << c.line;
  }
}

TEST(CommandLine, RefusesEmptyStagesAndMissingFiles) {
  // In turn: nothing before the pipe, nothing after it, no name after ">", and a pipe where the
  // name after "<" should be.
  for (const char* line : {"| LIST", "A |", "A >", "A < | B"}) {
    std::vector<CommandStage> stages;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(line, stages, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

}  // namespace
