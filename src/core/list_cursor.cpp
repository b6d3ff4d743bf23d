/*
 * Turns a scan code into a new position in a paged list and tells the caller how much to redraw.
 * Entries, rows and pages count from 1, and the page size comes from the current layout at each
 * call, so nothing is cached here. MoveListPosition updates the position in place and draws
 * nothing; the caller has to act on the returned ListRedraw.
 */
#include "core/list_cursor.h"

#include "core/screen_layout.h"
#include "platform/screen/keyboard.h"

std::uint16_t PageLines() { return CurrentLayout().PageLines; }

std::uint16_t PageCountOf(std::uint16_t count) {
  return static_cast<std::uint16_t>((count + PageLines() - 1) / PageLines());
}
std::uint16_t PageOf(std::uint16_t entry) {
  // With 15 lines, entry 15 gives 29 / 15 = 1 and entry 16 gives 30 / 15 = 2.
  return static_cast<std::uint16_t>((entry + PageLines() - 1) / PageLines());
}
std::uint16_t FirstEntryOfPage(std::uint16_t page) { return static_cast<std::uint16_t>(PageLines() * (page - 1) + 1); }

namespace {

std::uint8_t RowOf(std::uint16_t entry) { return static_cast<std::uint8_t>((entry - 1) % PageLines() + 1); }

ListRedraw Home(ListPosition& pos) {
  pos = {1, 1};
  return ListRedraw::Page;
}

ListRedraw End(std::uint16_t count, ListPosition& pos) {
  pos.Entry = count;
  pos.Row = RowOf(count);
  return ListRedraw::Page;
}

}  // namespace

ListRedraw MoveListPosition(std::uint8_t scan, std::uint16_t count, ListPosition& pos) {
  // An empty list has no valid position; End would otherwise store entry 0.
  if (count == 0) return ListRedraw::Nothing;
  std::uint16_t page = PageOf(pos.Entry);
  std::uint16_t lastPage = PageCountOf(count);
  switch (scan) {
    case ScanDown:
      if (pos.Entry == count) {
        // From the last entry the bar goes to the top row of the window.
        pos.Entry = static_cast<std::uint16_t>(pos.Entry - pos.Row + 1);
        pos.Row = 1;
        return ListRedraw::Row;
      }
      ++pos.Entry;
      if (pos.Row < PageLines()) {
        ++pos.Row;
        return ListRedraw::Row;
      }
      return ListRedraw::ScrollUp;
    case ScanUp:
      if (pos.Entry == 1) {
        // From the first entry the bar goes to the bottom of the first page.
        pos.Entry = count > PageLines() ? PageLines() : count;
        pos.Row = static_cast<std::uint8_t>(pos.Entry);
        return ListRedraw::Row;
      }
      --pos.Entry;
      if (pos.Row > 1) {
        --pos.Row;
        return ListRedraw::Row;
      }
      return ListRedraw::ScrollDown;
    case ScanHome: return Home(pos);
    case ScanEnd: return End(count, pos);
    case ScanPgUp:
      if (page <= 1) return Home(pos);
      // The row is kept: with 15 lines, entry 33 on row 3 of page 3 goes to 15 * 1 + 3 = 18.
      pos.Entry = static_cast<std::uint16_t>(PageLines() * (page - 2) + pos.Row);
      return ListRedraw::Page;
    case ScanPgDn: {
      if (page >= lastPage) return End(count, pos);
      // Held in 32 bits so that a sum past 65535 is cut to count instead of wrapping to a small
      // entry.
      std::uint32_t entry = PageLines() * page + pos.Row;
      pos.Entry = static_cast<std::uint16_t>(entry > count ? count : entry);
      pos.Row = RowOf(pos.Entry);
      return ListRedraw::Page;
    }
    default: return ListRedraw::Nothing;
  }
}
