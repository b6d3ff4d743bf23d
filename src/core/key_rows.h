// The main window's keys as rows: which key a row takes, where it works, what it runs and the
// line it has on the " Command Keys " help screen. The app owns the table; the help screen
// reads it through KeyRows(), bound before main.
#pragma once

#include <cstdint>
#include <span>

#include "core/loop_hooks.h"

struct FileEntry;

// The key just read, as the loop sees it.
struct LoopKey {
  std::uint8_t Scan = 0;
  std::uint8_t Char = 0;
  std::uint8_t Shift = 0;
};

// What a handler gets: the key, and the entry under the cursor (null in the directory view or
// on an empty list).
struct KeyTurn {
  const LoopKey& Key;
  const FileEntry* Current;
};

// The shift a row asks for. Ctrl held makes a Ctrl key even with Alt; a function or cursor key
// (scan code from F1 on) takes its plain row with any shift held.
enum class KeyShift : std::uint8_t { None, Ctrl, Alt, Any };

// The key a row takes: a scan code, a character, or both (0: any), or any letter or digit.
struct KeyForm {
  std::uint8_t Scan = 0;
  std::uint8_t Char = 0;
  KeyShift Shift = KeyShift::None;
  bool LetterOrDigit = false;
  constexpr bool operator==(const KeyForm&) const = default;
};
constexpr KeyForm PlainKey(std::uint8_t scan) { return {scan, 0, KeyShift::None}; }
constexpr KeyForm CtrlKey(std::uint8_t scan) { return {scan, 0, KeyShift::Ctrl}; }
constexpr KeyForm AltKey(std::uint8_t scan) { return {scan, 0, KeyShift::Alt}; }
constexpr KeyForm AnyShiftKey(std::uint8_t scan) { return {scan, 0, KeyShift::Any}; }
constexpr KeyForm TypedKey(char c, std::uint8_t scan = 0) {
  return {scan, static_cast<std::uint8_t>(c), KeyShift::Any};
}
constexpr KeyForm LettersAndDigits{0, 0, KeyShift::None, true};

// Where the key is pressed: the window and its view, one bit each.
enum KeyPlace : std::uint8_t { LeftFiles = 1, RightFiles = 2, LeftDirs = 4, RightDirs = 8 };
// What is under the cursor, one bit each.
enum KeyCursor : std::uint8_t { NoEntry = 1, OnFolder = 2, OnArchive = 4, OnFile = 8 };
constexpr std::uint8_t AnyCursor = NoEntry | OnFolder | OnArchive | OnFile;
// Further needs, all of which must hold.
enum KeyAlso : std::uint8_t {
  ArchiveNamed = 1,   // the entry under the cursor has an archive's extension (a folder too)
  TagsPresent = 2,    // files are tagged in the left window
  ArchiveOrTags = 4,  // either of the two
};

// What a row needs before it runs: one of its places, one of its cursor kinds, all its others.
struct KeyNeeds {
  std::uint8_t Places = LeftFiles | RightFiles | LeftDirs | RightDirs;
  std::uint8_t Cursor = AnyCursor;
  std::uint8_t Also = 0;
  constexpr KeyNeeds On(std::uint8_t cursor) const { return {Places, cursor, Also}; }
  constexpr KeyNeeds With(std::uint8_t also) const { return {Places, Cursor, static_cast<std::uint8_t>(Also | also)}; }
};
constexpr KeyNeeds Anywhere{};
constexpr KeyNeeds InLeft{LeftFiles | LeftDirs};
constexpr KeyNeeds InFiles{LeftFiles | RightFiles};
constexpr KeyNeeds InLeftFiles{LeftFiles};
constexpr KeyNeeds InRightFiles{RightFiles};
constexpr KeyNeeds InDirs{LeftDirs | RightDirs};

// The state a row's needs are measured against.
struct KeyState {
  KeyPlace Place = LeftFiles;
  KeyCursor Cursor = NoEntry;
  bool ArchiveName = false;
  bool Tags = false;
};

// A line of the help screen: its text (null: none; a newline goes on to the next line), the
// column it stands in and its line there (1 to 19).
struct KeyHelp {
  const char* Text = nullptr;
  bool RightColumn = false;
  std::uint8_t Line = 0;
};
constexpr KeyHelp LeftHelp(std::uint8_t line, const char* text) { return {text, false, line}; }
constexpr KeyHelp RightHelp(std::uint8_t line, const char* text) { return {text, true, line}; }

// The first row that takes a key decides it; the rows of the same key further down are its
// other places. When none fits, the key only puts the cursor back. The early rows stand first:
// each is tried before all others and lets a key it does not fit go on.
struct KeyRow {
  KeyForm Key;
  KeyNeeds Needs;
  LoopNext (*Run)(const KeyTurn& turn);  // null: the key does nothing in the main window
  KeyHelp Help = {};
  bool Early = false;
};

// True when a row's key is the key pressed (shift included).
bool KeyTakes(const KeyForm& form, const LoopKey& key);
// True when the state gives a row what it needs.
bool NeedsMet(const KeyNeeds& needs, const KeyState& state);
// The row that runs for a key in a state; null when the key only puts the cursor back. With
// measureCursor the state's Cursor and ArchiveName are filled by it when a row first asks.
const KeyRow* FindKeyRow(std::span<const KeyRow> rows, const LoopKey& key, const KeyState& state,
                         void (*measureCursor)(KeyState& state) = nullptr);

// The main window's rows, bound before main (empty until then).
std::span<const KeyRow> KeyRows();
void BindKeyRows(std::span<const KeyRow> rows);
