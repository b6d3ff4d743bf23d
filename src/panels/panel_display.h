// Drawing the two directory windows: pages of 15 lines, the cursor bar, tag marks, the path
// lines on the top frames, the page label, the focus-lost marker, the file-time line and, below
// it, the host's own name of the file under the cursor (the windows show its 8.3 name).
#pragma once

#include <cstdint>
#include <string>

#include "core/file_list.h"
#include "core/list_cursor.h"
#include "platform/strings.h"

// Where a window lies and which attribute positions it draws with.
struct PanelGeometry {
  std::uint8_t TextLeft, TextTop, TextRight, TextBottom;             // absolute text area
  std::uint8_t PathColumn;                                           // row 3
  std::uint8_t PageColumn;                                           // row 19
  std::uint8_t TextAttr, FrameAttr, TitleAttr, BarAttr, MarkerAttr;  // positions in ColourAttrs
};
const PanelGeometry& GeometryOf(bool right);
const PanelGeometry& ActiveGeometry();

// Working state of the windows.
extern std::uint8_t PanelRow;  // row of the cursor in the text area, 1 to 15
extern std::uint16_t CurrentPage;
extern std::uint16_t PageCount;
extern std::uint16_t GotoEntry;  // positions the next drawing; 0 = none
extern bool StatusNeedsRedraw;
extern bool TaggedOnlyView;

// The status panel draws itself through this hook (null: nothing to draw yet).
using StatusPanelFunc = void (*)();
void SetStatusPanelDrawer(StatusPanelFunc drawer);
void DrawStatusPanelNow();

// The 33-character line of a file entry (34 for a year from 2000 on).
std::string FormatFileLine(const FileEntry& entry);
// The same with the size given, for an entry that is not in a list (EntrySize).
std::string FormatFileLine(const FileEntry& entry, std::uint64_t size);
// The text of line k of the active window: a file line, or a directory name in the
// directory view.
std::string ActiveLineText(std::uint16_t entry);
// Path spec of a window as its top frame line shows it: 33 characters of 0xCD overwritten.
std::string PathLineText(std::string_view pathSpec);
// "File Time  = " and the time of the entry ("HH:MM:SS a.m" / " p.m.").
std::string FileTimeText(std::uint16_t packedTime);

void DrawWindow();
// Path lines, page label, cursor bar and file-time line: the "refresh cursor" step.
void RefreshCursor();
// The cursor line without the bar (before the bar moves away).
void DrawPlainCursorLine();
// Line of entry k on row r of the active window, without the bar.
void DrawPlainLine(std::uint16_t entry, std::uint8_t row);
void DrawCursorBar();
void DrawFocusLostMarker();
void ClearTextArea();
// The screen side of ClearTags: the archive name hint goes and the tag marks are blanked.
void ClearTagsOnScreen();

// Up, Down, PgUp, PgDn, Home, End on the active list.
void MoveListCursor(std::uint8_t scan);
// True when the page was redrawn.
bool JumpToLetter(char typed);
