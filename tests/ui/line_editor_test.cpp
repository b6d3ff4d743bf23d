/*
 * Runs the whole line editor against a headless keyboard and screen. Keys must be queued before
 * EditLine starts, because it does not return until a key ends the edit; RunEdit does this, then
 * hands back the text and the cancel flag. What was drawn is read from the screen cells
 * afterwards, or by WaitingLook while the editor is still waiting for a key. Behaviour that is not
 * an argument of EditLine comes from the shared EditorOptions, which has to be set before the
 * call.
 */
#include <functional>
#include <vector>

#include "ui_fixture.h"

namespace {

using Keys = std::vector<std::uint16_t>;

// The field begins right after the prompt, so with the six characters of "Name? " its first cell
// is Column + 6 = 11.
constexpr std::uint8_t Row = 10, Column = 5;
// The three values differ so that a cell's attribute tells whether it was drawn as prompt, field
// or control character.
constexpr std::uint8_t PromptAttr = 0x1F, FieldAttr = 0x4F, ControlAttr = 0x05;

struct Edit {
  std::string Text;
  bool Cancelled;
};

// EditLine changes text in place, so the by-value parameter serves as both input and result. The
// two checks show that the edit ended on exactly the last key: a key left over means it ended too
// early, an exhausted read that it wanted more. Callers that queued their keys themselves pass an
// empty list.
Edit RunEdit(std::string text, std::uint8_t maxLength, const std::vector<std::uint16_t>& keys,
             std::string_view prompt = "Name? ", std::uint8_t controlAttr = ControlAttr) {
  for (std::uint16_t key : keys) QueueKey(key);
  bool cancelled = false;
  EditLine(prompt, Row, Column, maxLength, PromptAttr, FieldAttr, controlAttr, cancelled, text);
  EXPECT_EQ(HeadlessQueuedKeys(), 0u) << "keys left over";
  EXPECT_EQ(HeadlessExhaustedReads(), 0) << "the edit ran past its keys";
  return {text, cancelled};
}

// Makes plain character keys with scan code 0. The cast keeps a character above 127 from turning
// into a negative number.
std::vector<std::uint16_t> Typed(std::string_view chars) {
  std::vector<std::uint16_t> keys;
  for (char ch : chars) keys.push_back(MakeKeyCode(0, static_cast<std::uint8_t>(ch)));
  return keys;
}

// Lets a case join typed text and special keys. A bare brace list cannot be an operand of "+",
// which is why the cases spell out Keys{...}.
std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LineEditorTest : public UiTest {};

struct EditCase {
  const char* Name;
  std::string Given;
  std::uint8_t MaxLength;
  bool CursorAtEnd;
  std::vector<std::uint16_t> Keys;
  std::string Expected;
};

TEST_F(LineEditorTest, KeysEditTheText) {
  // The edit starts in insert mode, and a character as the very first key replaces the whole text.
  // Cases that type into given text therefore press another key first: Right on "ABC" from the
  // start moves to the "B", and X then gives "AXBC". The key after Ctrl-Q may be a small letter, a
  // capital or a Ctrl key.
  const EditCase cases[] = {
      {"too long a text starts cut", "ABCDEFGHIJ", 8, true, {Enter}, "ABCDEFGH"},
      {"first typed key replaces the text", "ABC", 20, true, Typed("X") + Keys{Enter}, "X"},
      {"a move first keeps it (cursor at end)", "ABC", 20, true, {Right, 'X', Enter}, "ABCX"},
      {"a move first keeps it (cursor at start)", "ABC", 20, false, {Right, 'X', Enter}, "AXBC"},
      {"insert stops at the maximum", "", 3, true, Typed("ABCDE") + Keys{Enter}, "ABC"},
      {"overwrite types over and stops at the last position", "ABCD", 4, false,
       Keys{Ins, Right} + Typed("XYZW") + Keys{Enter}, "AXYZ"},
      {"home and end", "BC", 10, true, Keys{Home} + Typed("A") + Keys{End} + Typed("D") + Keys{Enter}, "ABCD"},
      {"Ctrl-S and Ctrl-D move", "AC", 10, true,
       Keys{Ctrl('S')} + Typed("B") + Keys{Ctrl('D')} + Typed("D") + Keys{Enter}, "ABCD"},
      {"backspace and Ctrl-Backspace delete left", "ABCD", 10, true, {Backspace, MakeKeyCode(0x0E, 127), Enter}, "AB"},
      {"backspace at the start does nothing", "AB", 10, false, {Backspace, Enter}, "AB"},
      {"Del and Ctrl-G delete at the cursor", "ABCD", 10, false, {Del, Ctrl('G'), Enter}, "CD"},
      {"Del after the end does nothing", "AB", 10, true, {Del, Enter}, "AB"},
      {"Ctrl-End deletes to the end", "ABCD", 10, false, {Right, CtrlEnd, Enter}, "A"},
      {"Ctrl-Home deletes to the start", "ABCD", 10, true, {Left, CtrlHome, Enter}, "D"},
      {"Ctrl-Y and Ctrl-X delete all", "ABCD", 10, true, Keys{Ctrl('Y')} + Typed("Q") + Keys{Ctrl('X'), Enter}, ""},
      {"Ctrl-R restores the text given", "ABCD", 10, true, {Ctrl('Y'), Ctrl('R'), Enter}, "ABCD"},
      {"Ctrl-T deletes the word and the blanks after it", "AB  CD", 10, false, {Ctrl('T'), Enter}, "CD"},
      {"Ctrl-T on a blank deletes only blanks", "AB  CD", 10, false, {Right, Right, Ctrl('T'), Enter}, "ABCD"},
      {"word left lands on the start of the word", "ONE TWO THREE", 20, true,
       Keys{CtrlLeft, CtrlLeft} + Typed("X") + Keys{Enter}, "ONE XTWO THREE"},
      {"Ctrl-A from inside a word goes to its start", "ONE TWO", 20, true,
       Keys{Left, Left, Ctrl('A')} + Typed("X") + Keys{Enter}, "ONE XTWO"},
      {"word right lands on the next word", "ONE TWO THREE", 20, false,
       Keys{CtrlRight} + Typed("X") + Keys{Ctrl('F'), Ctrl('F')} + Typed("Y") + Keys{Enter}, "ONE XTWO THREEY"},
      {"Ctrl-Q D goes to the end", "AB", 10, false, Keys{Ctrl('Q'), 'd'} + Typed("C") + Keys{Enter}, "ABC"},
      {"Ctrl-Q S goes to the start", "BC", 10, true, Keys{Ctrl('Q'), Ctrl('S')} + Typed("A") + Keys{Enter}, "ABC"},
      {"Ctrl-Q y deletes to the end", "ABCD", 10, false, {Right, Ctrl('Q'), 'y', Enter}, "A"},
      {"Ctrl-Q L restores", "ABCD", 10, true, {Backspace, Ctrl('Q'), 'L', Enter}, "ABCD"},
      {"Ctrl-Q X does nothing", "AB", 10, false, Keys{Ctrl('Q'), 'X'} + Typed("Z") + Keys{Enter}, "ZAB"},
      {"unmapped keys are ignored",
       "AB",
       10,
       true,
       {MakeKeyCode(ScanF1, 0), Ctrl('B'), MakeKeyCode(ScanTab, 9), Enter},
       "AB"},
      {"the result is trimmed", "  AB  ", 10, true, {Enter}, "AB"},
  };
  for (const EditCase& c : cases) {
    // All cases share one test, so the trace is what names the failing one.
    SCOPED_TRACE(c.Name);
    EditorOptions.CursorAtEnd = c.CursorAtEnd;
    Edit result = RunEdit(c.Given, c.MaxLength, c.Keys);
    EXPECT_EQ(result.Text, c.Expected);
    EXPECT_FALSE(result.Cancelled);
  }
}

TEST_F(LineEditorTest, CancelGivesBackTheTextOnEntryTrimmed) {
  struct Case {
    std::uint16_t Key;
    const char* Name;
  };
  for (Case c : {Case{Esc, "Esc"}, Case{CtrlBreakCode, "Ctrl-Break"}}) {
    SCOPED_TRACE(c.Name);
    // Switched on first, so that the check after the edit can tell restored from never touched.
    BreakCheck = true;
    for (std::uint16_t key : Typed("NEW") + Keys{Backspace}) QueueKey(key);
    // Ctrl-Break as the terminal's interrupt key gives it.
    if (c.Key == CtrlBreakCode)
      QueueCtrlBreak();
    else
      QueueKey(c.Key);
    // The keys are already queued. "NEW" replaces the old text and Backspace leaves "NE", so there
    // is a real change to give up.
    Edit result = RunEdit("  OLD NAME ", 20, {});
    EXPECT_EQ(result.Text, "OLD NAME");
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(BreakCheck);  // switched off only while editing
    // Trimming applies to the returned text alone: the field shows the old text again with its
    // blanks, 2 + 8 + 1 = 11 cells.
    EXPECT_EQ(RowAt(Row, Column + 6, 11), "  OLD NAME ");
    // The break was taken by the edit alone: the next key read does not end the program.
    static bool ended;
    // Static, so the lambda can reach it without a capture; it therefore keeps its value between
    // rounds and has to be cleared in each.
    ended = false;
    BreakTermination = [] { ended = true; };
    QueueKeys("a");
    EXPECT_EQ(ReadKeyChar(), 'a');
    EXPECT_FALSE(ended);
  }
  // Without trimming, cancelling returns the text with its blanks.
  EditorOptions.TrimResult = false;
  EXPECT_EQ(RunEdit(" A ", 5, {Esc}).Text, " A ");
}

TEST_F(LineEditorTest, UpperCaseKeysSwitch) {
  EditorOptions.UpperCaseKeys = true;
  // Digits stay as they are, and the "d" after Ctrl-Q is still taken as a command, so it adds no
  // letter.
  EXPECT_EQ(RunEdit("", 10, Typed("ab1z") + Keys{Ctrl('Q'), 'd', Enter}).Text, "AB1Z");
  EditorOptions.UpperCaseKeys = false;
  EXPECT_EQ(RunEdit("", 10, Typed("ab") + Keys{Enter}).Text, "ab");
}

TEST_F(LineEditorTest, PromptFieldAndControlCharacters) {
  // Ctrl-P makes the next key a literal character, so Ctrl-A enters code 1 here instead of moving
  // a word left.
  Edit result = RunEdit("", 6, Keys{Ctrl('P'), Ctrl('A')} + Typed("b") + Keys{Enter});
  EXPECT_EQ(result.Text, std::string("\x01") + "b");
  // Code 1 is shown as the letter 64 places higher, "A", and its attribute marks it as a control
  // character.
  EXPECT_EQ(RowAt(Row, Column, 12), "Name? Ab    ");
  EXPECT_EQ(ScreenAttrAt(Column, Row), PromptAttr);
  EXPECT_EQ(ScreenAttrAt(Column + 6, Row), ControlAttr);
  EXPECT_EQ(ScreenAttrAt(Column + 7, Row), FieldAttr);
  EXPECT_EQ(ScreenAttrAt(Column + 11, Row), FieldAttr);  // blanks up to the maximum
  // Six field cells from Column + 6 end at Column + 11, so this one lies outside.
  EXPECT_NE(ScreenAttrAt(Column + 12, Row), FieldAttr);

  // The control attribute equal to the field attribute: Ctrl-P is ignored, the key after it
  // is read as a key of its own.
  result = RunEdit("", 6, Keys{Ctrl('P'), Ctrl('A')} + Typed("b") + Keys{Enter}, "Name? ", FieldAttr);
  // Ctrl-A is now an ordinary word-left key, which has nothing to move over in an empty text.
  EXPECT_EQ(result.Text, "b");
}

TEST_F(LineEditorTest, PasswordFieldShowsAsterisks) {
  EditorOptions.ShowAsterisks = true;
  Edit result = RunEdit("", 30, Typed("Secret") + Keys{Enter}, "Password? ");
  EXPECT_EQ(result.Text, "Secret");
  // The text itself stays readable to the caller; the screen gets one asterisk per character.
  // "Password? " is ten long, hence Column + 10, and the seventh cell shows that no extra asterisk
  // follows.
  EXPECT_EQ(RowAt(Row, Column + 10, 7), "****** ");
}

// Reads the screen at the moment the editor waits for the next key.
struct WaitingLook {
  // Static because Hook has no object to work on. A test sets it before each edit it wants to look
  // into.
  static inline std::function<void()> Look;
  static void Hook() {
    if (Look) Look();
    // Used once and dropped, since it refers to local variables of the test that set it.
    Look = nullptr;
    // Gives the waiting editor the key that ends the edit; without it there would be nothing left
    // to read.
    QueueKey(Enter);
  }
};

TEST_F(LineEditorTest, ANarrowFieldScrollsToKeepTheCursorInView) {
  EditorOptions.FieldWidthLimit = 5;
  int cursorColumn = 0;
  std::string shown;
  WaitingLook::Look = [&] {
    cursorColumn = CursorColumn();
    shown = RowAt(Row, Column + 6, 6);
  };
  // The hook stays in place for the later edits in this test; only Look is set anew.
  SetExhaustedKeysHook(WaitingLook::Hook);
  Edit result = RunEdit("ABCDEFGHIJKL", 20, {});
  EXPECT_EQ(result.Text, "ABCDEFGHIJKL");
  EXPECT_EQ(shown.substr(0, 5), "HIJKL");   // characters 8 to 12
  EXPECT_EQ(cursorColumn, Column + 6 + 5);  // the column right after the field
  EXPECT_NE(ScreenAttrAt(Column + 6 + 5, Row), FieldAttr);

  // Deleting left near the end scrolls one column back: characters 7 to 11.
  WaitingLook::Look = [&] { shown = RowAt(Row, Column + 6, 5); };
  // Handled before the queue runs empty, so the look sees the screen after the deletion. Eleven
  // characters remain and the cursor is at 12, again in the column after the field.
  QueueKey(Backspace);
  EXPECT_EQ(RunEdit("ABCDEFGHIJKL", 20, {}).Text, "ABCDEFGHIJK");
  EXPECT_EQ(shown, "GHIJK");

  // Going home scrolls back to the start.
  WaitingLook::Look = [&] {
    shown = RowAt(Row, Column + 6, 5);
    cursorColumn = CursorColumn();
  };
  QueueKey(Home);
  RunEdit("ABCDEFGHIJKL", 20, {});
  EXPECT_EQ(shown, "ABCDE");
  EXPECT_EQ(cursorColumn, Column + 6);
}

TEST_F(LineEditorTest, CursorIsPutBackAndFollowsInsertMode) {
  // Far from the edited row, so that a cursor left behind by the editor would be noticed.
  PlaceCursor(33, 3);
  UseLineCursor();
  std::uint8_t start = CursorStartLine(), end = CursorEndLine();
  std::uint8_t insertStart = 0, overwriteStart = 0;
  // Selected just to learn its start line; the line cursor is put back before any edit.
  UseTallCursor();
  std::uint8_t tall = CursorStartLine();
  UseLineCursor();
  WaitingLook::Look = [&] { insertStart = CursorStartLine(); };
  SetExhaustedKeysHook(WaitingLook::Hook);
  RunEdit("A", 5, {});
  WaitingLook::Look = [&] { overwriteStart = CursorStartLine(); };
  // Editing starts in insert mode, so one Ins switches to overwriting before the look is taken.
  RunEdit("A", 5, {Ins});
  // Inserting shows the tall cursor, overwriting the line cursor.
  EXPECT_EQ(insertStart, tall);
  EXPECT_EQ(overwriteStart, start);
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_EQ(CursorRow(), 3);
  // The shape must return too, not just the position, although both edits changed it on the way.
  EXPECT_EQ(CursorStartLine(), start);
  EXPECT_EQ(CursorEndLine(), end);
}

}  // namespace
