/*
 * Checks the reading of list files, first the splitting of text into names, then the loading of a
 * file from a scratch folder.
 */
#include "common/list_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include "../common/scratch_folder.h"

namespace {

TEST(ParseListText, OneNamePerLineWithEitherLineEnd) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(ParseListText("A.TXT\r\nB.TXT\r\n"), (Names{"A.TXT", "B.TXT"}));
  EXPECT_EQ(ParseListText("A.TXT\nB.TXT"), (Names{"A.TXT", "B.TXT"}));
  // Empty and blank lines give no name, and blanks or tabs around a name are cut off.
  EXPECT_EQ(ParseListText("\r\n\nA.TXT\r\n  \r\n\tB.TXT \r\n\n"), (Names{"A.TXT", "B.TXT"}));
  // The byte 1A ends the list. The literal is split because the hex escape would otherwise take in
  // the B.
  EXPECT_EQ(ParseListText("A.TXT\r\n\x1a"
                          "B.TXT\r\n"),
            (Names{"A.TXT"}));
  EXPECT_EQ(ParseListText(""), Names{});
}

TEST(ReadListFile, AppendsNamesAndReportsAMissingFile) {
  kstr_test::ScopedScratchFolder scratch("toolcommon_list");
  const std::filesystem::path& dir = scratch.Path();
  std::ofstream(dir / "LIST") << "ONE.TXT\r\nSUB\\TWO.TXT\r\n";
  std::vector<std::string> names{"FIRST"};
  EXPECT_EQ(ReadListFile((dir / "LIST").string(), names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "ONE.TXT", "SUB\\TWO.TXT"}));
  EXPECT_EQ(ReadListFile((dir / "NONE").string(), names), 2);
  // The failed read left the three names alone.
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
