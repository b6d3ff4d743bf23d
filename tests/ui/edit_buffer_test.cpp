/*
 * Drives the edit buffer with commands alone, without keys or a screen. Most behaviour is checked
 * through a table: each row starts a buffer with StartEdit, feeds its steps to ApplyEdit and
 * compares the final text and cursor. Separate tests cover how an edit ends and how the visible
 * part scrolls. Cursor counts from 1, so one past the text's end is its length plus 1, while
 * Offset counts the characters hidden on the left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/edit_buffer.h"

namespace {

// One command with its character. Ch has a meaning for EditType; the other commands in the table
// leave it zero.
struct Step {
  EditorCommand Command;
  char Ch = 0;
};

// Given to Insert are the starting conditions, Text and Cursor the expected end. With "AB" the
// highest cursor is 3, so a third EditRight there changes nothing.
struct EditCase {
  const char* Name;
  const char* Given;
  int MaxLength;
  bool CursorAtEnd;
  bool Insert;
  std::vector<Step> Steps;
  const char* Text;
  int Cursor;
};

// Each case starts a buffer (field width 10) and applies its commands in order.
// clang-format off
const EditCase Cases[] = {
    {"TypeOverwritesFromTheStart", "ABCD", 8, false, false, {{EditType, 'x'}, {EditType, 'y'}}, "xyCD", 3},
    {"TypeInsertsAtTheCursor", "ABCD", 8, false, true, {{EditRight}, {EditType, 'x'}}, "AxBCD", 3},
    {"InsertStopsAtTheMaximum", "ABCD", 4, true, true, {{EditType, 'x'}}, "ABCD", 5},
    {"OverwriteAppendsUpToTheMaximum", "AB", 3, true, false, {{EditType, 'x'}, {EditType, 'y'}}, "ABx", 4},
    {"GivenTextIsCutToTheMaximum", "ABCDEFGH", 5, true, false, {}, "ABCDE", 6},
    {"HomeAndEnd", "ABCD", 8, false, false, {{EditEnd}, {EditType, 'x'}, {EditHome}, {EditType, 'y'}}, "yBCDx", 2},
    {"LeftStopsAtTheStartRightAfterTheEnd", "AB", 8, false, false, {{EditLeft}, {EditRight}, {EditRight}, {EditRight}}, "AB", 3},
    {"WordRightGoesToTheNextWord", "one two  three", 20, false, false, {{EditWordRight}, {EditWordRight}}, "one two  three", 10},
    {"WordLeftGoesToTheStartOfTheWord", "one two  three", 20, true, false, {{EditWordLeft}, {EditWordLeft}}, "one two  three", 5},
    {"DeleteLeftAtTheStartDoesNothing", "AB", 8, false, false, {{EditDeleteLeft}}, "AB", 1},
    {"DeleteLeftTakesTheCharacterBefore", "ABC", 8, true, false, {{EditDeleteLeft}}, "AB", 3},
    {"DeleteAtCursor", "ABC", 8, false, false, {{EditRight}, {EditDeleteAtCursor}}, "AC", 2},
    {"DeleteToEndAndToStart", "ABCDE", 8, false, false, {{EditRight}, {EditRight}, {EditDeleteToEnd}}, "AB", 3},
    {"DeleteToStartPutsTheCursorFirst", "ABCDE", 8, false, false, {{EditRight}, {EditRight}, {EditDeleteToStart}}, "CDE", 1},
    {"DeleteWordRightTakesTheWordAndItsBlanks", "one two three", 20, false, false, {{EditDeleteWordRight}}, "two three", 1},
    {"DeleteWordRightOnBlanksTakesOnlyTheBlanks", "one   two", 20, false, false, {{EditWordRight}, {EditLeft}, {EditDeleteWordRight}}, "one  two", 6},
    {"DeleteAll", "ABC", 8, true, false, {{EditDeleteAll}}, "", 1},
    {"RestoreGoesBackToTheGivenText", "ABC", 8, true, false, {{EditDeleteAll}, {EditType, 'x'}, {EditRestore}}, "ABC", 4},
    {"ToggleInsertSwitchesTheMode", "AB", 8, false, false, {{EditToggleInsert}, {EditType, 'x'}}, "xAB", 2},
};
// clang-format on

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.Name << " (\"" << c.Given << "\", " << c.Steps.size() << " steps)";
}

class EditBufferCases : public ::testing::TestWithParam<EditCase> {};

// Each step has to return GoOn, so EditAccept and EditCancel cannot appear in the table and are
// tested on their own below.
TEST_P(EditBufferCases, CommandsChangeTextAndCursor) {
  const EditCase& c = GetParam();
  EditBuffer buffer = StartEdit(c.Given, c.MaxLength, 10, c.CursorAtEnd, c.Insert);
  for (const Step& step : c.Steps) EXPECT_EQ(ApplyEdit(buffer, step.Command, step.Ch), EditOutcome::GoOn);
  EXPECT_EQ(buffer.Text, c.Text);
  EXPECT_EQ(buffer.Cursor, c.Cursor);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EditBuffer, EditBufferCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EditBuffer, AcceptKeepsTheTextCancelGoesBack) {
  EditBuffer buffer = StartEdit("ABC", 8, 10, true, false);
  ApplyEdit(buffer, EditType, 'x');
  EXPECT_EQ(ApplyEdit(buffer, EditAccept, 0), EditOutcome::Accepted);
  EXPECT_EQ(buffer.Text, "ABCx");
  // The buffer still takes commands after it was accepted. Cancel goes back to the text given to
  // StartEdit, not to the accepted "ABCx", and puts the cursor after its end: 3 + 1 = 4.
  EXPECT_EQ(ApplyEdit(buffer, EditCancel, 0), EditOutcome::Cancelled);
  EXPECT_EQ(buffer.Text, "ABC");
  EXPECT_EQ(buffer.Cursor, 4);
}

TEST(EditBuffer, TheOffsetFollowsTheCursorThroughANarrowField) {
  // Ten characters in a field of four: the cursor starts at 11, and offset 6 shows characters 7 to
  // 10.
  EditBuffer buffer = StartEdit("ABCDEFGHIJ", 20, 4, true, false);
  ScrollToCursor(buffer);
  EXPECT_EQ(buffer.Cursor, 11);
  EXPECT_EQ(buffer.Offset, 6);  // cursor in the column after the four shown characters
  ApplyEdit(buffer, EditHome, 0);
  ScrollToCursor(buffer);
  EXPECT_EQ(buffer.Offset, 0);
  // Deleting at the scrolled end pulls the text back by one.
  ApplyEdit(buffer, EditEnd, 0);
  ScrollToCursor(buffer);
  // No ScrollToCursor follows, so ApplyEdit itself must have moved the offset: nine characters
  // remain and the field shows 6 to 9.
  ApplyEdit(buffer, EditDeleteLeft, 0);
  EXPECT_EQ(buffer.Text, "ABCDEFGHI");
  EXPECT_EQ(buffer.Offset, 5);
  // Walked to from the left, the field ends exactly at the text's end: a deletion pulls back.
  EditBuffer walked = StartEdit("ABCDEFGHIJK", 20, 4, false, false);
  // Ten moves take the cursor from 1 to 11, onto the "K". Scrolling after each one lets the offset
  // grow step by step instead of in one jump.
  for (int i = 0; i < 10; ++i) {
    ApplyEdit(walked, EditRight, 0);
    ScrollToCursor(walked);
  }
  // Stops the test here on a mismatch, because the 5 below proves a pull back only if the offset
  // was 6 before.
  ASSERT_EQ(walked.Offset, 6);
  ApplyEdit(walked, EditDeleteLeft, 0);
  EXPECT_EQ(walked.Offset, 5);
}

TEST(EditBuffer, TheCursorNeverPassesTheMaximum) {
  EditBuffer buffer = StartEdit("ABC", 3, 10, false, false);
  // Set directly, past any place a command would reach. Scrolling has to bring it back to one past
  // the maximum, 3 + 1 = 4.
  buffer.Cursor = 9;
  ScrollToCursor(buffer);
  EXPECT_EQ(buffer.Cursor, 4);
}

}  // namespace
