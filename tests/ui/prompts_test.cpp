/*
 * Checks number parsing and the prompts for numbers, yes or no and single keys. Input is queued
 * beforehand, or handed out by Stages when a prompt has used up its keys, so a stage can look at
 * the screen while the prompt is still waiting. The prompts share the global EditorOptions, which
 * the fixture resets, and the tests check that a prompt gives changed switches back. Output
 * arguments mostly start with a value other than the expected one, so a prompt that never sets
 * them fails.
 */
#include <functional>
#include <vector>

#include "ui_fixture.h"

namespace {

constexpr std::uint8_t Row = 11, Column = 21, Attr = 0x1F, FieldAttr = 0x4F;

class PromptTest : public UiTest {};

// A range of 0 to 0 means no limits, which is why 42 passes there. With 0 to 100 the zero is a
// real bound: -1 and 101 fail, 0 passes. A sign may stand before the dollar, so "-$10" is -16.
// Values beyond 32 bits are refused and don't wrap: "$100000000" is not taken as 0.
TEST(ParseNumberTest, AcceptsDecimalAndDollarHexWithinRange) {
  struct Case {
    const char* Text;
    std::int32_t Minimum, Maximum;
    bool Valid;
    std::int32_t Value;
  };
  // clang-format off
    const Case cases[] = {
        {"42", 0, 0, true, 42},           {"+42", 0, 0, true, 42},
        {"-42", 0, 0, true, -42},         {"$64", 1, 100, true, 100},
        {"$ff", 0, 0, true, 255},         {"-$10", 0, 0, true, -16},
        {"0", 1, 100, false, 0},          {"101", 1, 100, false, 0},
        {"1", 1, 100, true, 1},           {"100", 1, 100, true, 100},
        {"", 0, 0, false, 0},             {"-", 0, 0, false, 0},
        {"$", 0, 0, false, 0},            {"12a", 0, 0, false, 0},
        {"$1G", 0, 0, false, 0},          {"1 2", 0, 0, false, 0},
        {"2147483647", 0, 0, true, 2147483647},
        {"2147483648", 0, 0, false, 0},
        {"-2147483648", 0, 0, true, INT32_MIN},
        {"$7FFFFFFF", 0, 0, true, 2147483647},
        {"$100000000", 0, 0, false, 0},
        {"-5", -10, -1, true, -5},        {"0", -10, -1, false, 0},
        {"101", 0, 100, false, 0},        {"-1", 0, 100, false, 0},
        {"0", 0, 100, true, 0},
    };
  // clang-format on
  for (const Case& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.Text, c.Minimum, c.Maximum, value), c.Valid) << c.Text;
    // A refused text must leave the old number alone. The 0 in the Value column of invalid cases
    // is therefore never compared.
    EXPECT_EQ(value, c.Valid ? c.Value : 12345) << c.Text;
  }
}

TEST_F(PromptTest, EditNumberRejectsOutOfRangeWithAMessageAndTakesHex) {
  const std::string longPrompt = "Enter maximum directories: ";  // 27 + 5 + 1 = 33: just room
  std::vector<std::string> messages;
  // "0" and "101" fall just outside 1 to 100. After each, the message waits for a key, so the next
  // stage can read it and then send a blank to clear it. "$64" is 100 and passes. The first key
  // typed replaces the old field text, so the tries don't run together.
  Stages::Start({
      [] { QueueKeys("0\r"); },
      [&] {
        messages.push_back(RowAt(Row, Column, 33));
        QueueKeys(" ");
      },
      [] { QueueKeys("101\r"); },
      [&] {
        messages.push_back(RowAt(Row, Column, 33));
        QueueKeys(" ");
      },
      [] { QueueKeys("$64\r"); },
  });
  std::int32_t value = 50;
  bool cancelled = true;
  int bells = HeadlessBellCount();
  EditNumber(longPrompt, Row, Column, 5, Attr, FieldAttr, 1, 100, cancelled, value);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(value, 100);
  ASSERT_EQ(messages.size(), 2u);
  // The message has 32 characters and takes the place of prompt and field, padded to the full 33
  // columns.
  for (const std::string& shown : messages) {
    EXPECT_EQ(shown, PadEnd("Invalid number. Press any key...", 33));
  }
  EXPECT_EQ(HeadlessBellCount(), bells);
  // The field keeps the text as typed, padded to its width of 5, and not the decimal value 100.
  EXPECT_EQ(RowAt(Row, Column, 32), longPrompt + "$64  ");
  EXPECT_TRUE(EditorOptions.TrimResult);
}

TEST_F(PromptTest, EditNumberWithoutRoomForTheMessageOnlySoundsTheBell) {
  // The message needs more than these 21 columns, so the bell stands in for it and no key is
  // awaited. The 7 in the next stage therefore goes straight into the field and replaces "12x".
  const std::string prompt = "Number is ";  // 10 + 10 + 1 = 21 columns: no room
  std::string again;
  Stages::Start({
      [] { QueueKeys("12x\r"); },
      [&] {
        again = RowAt(Row, Column, 20);
        QueueKeys("7\r");
      },
  });
  std::int32_t value = 3;
  bool cancelled = true;
  int bells = HeadlessBellCount();
  EditNumber(prompt, Row, Column, 10, Attr, FieldAttr, 0, 0, cancelled, value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(HeadlessBellCount(), bells + 1);
  EXPECT_EQ(again, prompt + PadEnd("12x", 10));  // edited again, no message
  EXPECT_EQ(HeadlessQueuedKeys(), 0u);
}

TEST_F(PromptTest, EditNumberCancelKeepsTheValueAndRewritesTheField) {
  EditorOptions.TrimResult = false;
  // 999 is above the limit of 800, but Esc ends the edit before any range check, so neither
  // message nor bell gets in the way.
  QueueKeys("999");
  QueueKey(Esc);
  std::int32_t value = 250;
  bool cancelled = false;
  EditNumber("Limit: ", Row, Column, 5, Attr, FieldAttr, 1, 800, cancelled, value);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(value, 250);
  // The typed 999 must not stay visible: the field shows the kept value again, padded to 5
  // columns.
  EXPECT_EQ(RowAt(Row, Column, 12), "Limit: 250  ");
  EXPECT_EQ(ScreenAttrAt(Column + 7, Row), FieldAttr);
  EXPECT_FALSE(EditorOptions.TrimResult);  // the caller's switch comes back
}

// Escape is the code expected back from AskYesNo: 27 if Esc ended the question, otherwise 0. A
// Default of ' ' stands for no default.
struct YesNoCase {
  const char* Name;
  char Default;
  std::vector<std::uint16_t> Keys;
  bool Answer;
  std::uint8_t Escape;
};

// Enter takes the default in either case of the letter. Esc answers no here and is told apart from
// a plain N by the escape code. Without a default, Enter, x and F1 are read and dropped until Y or
// N comes, and the empty queue proves it.
TEST_F(PromptTest, AskYesNoAnswersAndDefaults) {
  // clang-format off
    const YesNoCase cases[] = {
        {"default N, Enter", 'N', {Enter}, false, 0},
        {"default N, Esc", 'N', {Esc}, false, 27},
        {"default N, y", 'N', {'y'}, true, 0},
        {"default Y, Enter", 'Y', {Enter}, true, 0},
        {"default y in lower case, Enter", 'y', {Enter}, true, 0},
        {"no default: Enter and other keys wait", ' ', {Enter, 'x', MakeKeyCode(ScanF1, 0), 'n'}, false, 0},
        {"no default: Y", ' ', {Enter, 'Y'}, true, 0},
    };
  // clang-format on
  for (const YesNoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (std::uint16_t key : c.Keys) QueueKey(key);
    std::uint8_t escape = 0;
    EXPECT_EQ(AskYesNo("Are you CERTAIN (Y/N)? ", Row, Column, Attr, c.Default, escape), c.Answer);
    EXPECT_EQ(escape, c.Escape);
    EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  }
}

TEST_F(PromptTest, AskYesNoShowsTheDefaultAndEchoesTheAnswer) {
  EditorOptions.Echo = true;
  PlaceCursor(70, 20);
  int column = 0;
  // The cursor position has to be taken while the question waits, since AskYesNo puts the cursor
  // back before it returns.
  Stages::Start({[&] {
    column = CursorColumn();
    QueueKey(Enter);
  }});
  std::uint8_t escape = 0;
  EXPECT_TRUE(AskYesNo("OK? ", Row, Column, Attr, 'Y', escape));
  // Nine characters, so the answer appears at column 21 + 9 = 30. Enter is echoed as the default
  // letter it stands for.
  const std::string shown = "OK?  [Y] ";
  EXPECT_EQ(RowAt(Row, Column, static_cast<int>(shown.size()) + 1), shown + "Y");
  EXPECT_EQ(column, Column + static_cast<int>(shown.size()));  // on the blank AskKey adds
  EXPECT_EQ(CursorColumn(), 70);                               // put back
  EXPECT_EQ(CursorRow(), 20);
  EXPECT_TRUE(EditorOptions.Echo);
}

// A letter is raised to upper case before it is looked up, so q becomes Q and misses A to E.
// Extended keys are checked by a mapped code: F1 is accepted as 0, but ignored when just 128 is
// allowed, which F11 gives.
TEST_F(PromptTest, AskKeyTakesOnlyAllowedKeysUpperCasedAndMapsExtendedKeys) {
  struct Case {
    std::vector<std::uint16_t> Keys;
    KeySet Allowed;
    std::uint8_t Expected;
  };
  // clang-format off
    const Case cases[] = {
        {{'1', 'c'}, KeyRange('A', 'Z'), 'C'},
        {{'q', Esc}, MakeKeySet({KeyEsc}) | KeyRange('A', 'E'), KeyEsc},
        {{'a', MakeKeyCode(ScanF1, 0)}, MakeKeySet({0}), 0},
        {{MakeKeyCode(ScanF1, 0), MakeKeyCode(ScanF11, 0)}, MakeKeySet({128}), 128},
    };
  // clang-format on
  for (const Case& c : cases) {
    for (std::uint16_t key : c.Keys) QueueKey(key);
    std::uint8_t key = 99;
    AskKey("New Drive? ", Row, Column, Attr, c.Allowed, key);
    EXPECT_EQ(key, c.Expected);
    EXPECT_EQ(HeadlessQueuedKeys(), 0u);
  }
}

TEST_F(PromptTest, AskKeyEchoesOnlyAcceptedKeysAndCanHideTheCursor) {
  EditorOptions.Echo = true;
  EditorOptions.HideCursor = true;
  std::string whileWaiting;
  std::uint8_t startLine = 0;
  // The first stage sends a refused key. The second runs when AskKey waits again, the one moment
  // when both the missing echo and the hidden cursor can be seen.
  Stages::Start({
      [&] { QueueKeys("7"); },
      [&] {
        whileWaiting = RowAt(Row, Column, 12);
        startLine = CursorStartLine();
        QueueKeys("d");
      },
  });
  std::uint8_t key = 0;
  AskKey("New Drive? ", Row, Column, Attr, KeyRange('A', 'Z'), key);
  EXPECT_EQ(key, 'D');
  EXPECT_EQ(whileWaiting, "New Drive?  ");  // 7 was not allowed: not shown
  // Bit 5 of the cursor start line switches the hardware cursor off.
  EXPECT_EQ(startLine & 0x20, 0x20);        // hidden
  EXPECT_EQ(RowAt(Row, Column, 12), "New Drive? D");
}

}  // namespace
