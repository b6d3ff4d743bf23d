// The cursor movement rules of a paged list, shared by the directory windows and the archive
// contents viewer. A page is what a window holds: 15 lines at 25 rows, more on a taller screen.
#pragma once

#include <cstdint>

std::uint16_t PageLines();

// Entry j (1-based) shown on row r (1 to PageLines()) of the text area.
struct ListPosition {
  std::uint16_t Entry = 1;
  std::uint8_t Row = 1;
};

// What the caller draws after a move.
enum class ListRedraw : std::uint8_t {
  Nothing,     // no movement (an empty list, an unknown key)
  Row,         // the bar moved within the page
  ScrollUp,    // the text area scrolls up one line; the new entry is on the last row
  ScrollDown,  // the text area scrolls down one line; the new entry is on row 1
  Page,        // the page of the new entry is drawn
};

std::uint16_t PageCountOf(std::uint16_t count);      // count / PageLines() rounded up
std::uint16_t PageOf(std::uint16_t entry);           // entry / PageLines() rounded up
std::uint16_t FirstEntryOfPage(std::uint16_t page);  // PageLines() (page - 1) + 1

// Applies Up, Down, PgUp, PgDn, Home or End (scan codes) to the position in a list of count
// entries.
ListRedraw MoveListPosition(std::uint8_t scan, std::uint16_t count, ListPosition& pos);
