// The " Select/Change Masks " dialog on the active window's six mask slots.
#include <array>

#include "core/settings.h"
#include "core/file_list.h"
#include "core/loop_hooks.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"

namespace {

constexpr std::uint8_t MaskColumn = 3;
// Eight characters of name, the dot and three of extension.
constexpr std::uint8_t MaskWidth = 12;
constexpr std::uint8_t EditRow = 7;
constexpr char EnabledMark = 4;  // a small diamond

std::uint8_t EditFieldAttr() { return ColourScreen ? 0x5E : 0x70; }

using MaskList = std::array<MaskSlot, MaskSlotCount>;

void DrawMark(const MaskList& slots, int slot, std::uint8_t attr) {
  // A disabled slot writes a blank, which wipes an earlier mark. Slot indexes start at 0 and
  // window rows at 1, hence the + 1.
  PutWinText(std::string(1, slots[slot].Enabled ? EnabledMark : ' '), static_cast<std::uint8_t>(slot + 1), 1, attr);
}

void DrawMask(const MaskList& slots, int slot, std::uint8_t attr) {
  PutWinText(PadEnd(slots[slot].Mask.View(), MaskWidth + 1), static_cast<std::uint8_t>(slot + 1), MaskColumn, attr);
}

// A mask is an 8.3 pattern; "*.*" belongs to slot 1 alone, and no mask stands in two slots.
bool MaskAllowed(const MaskList& slots, int slot, const std::string& mask) {
  if (!IsDosMask(mask)) return false;
  if (slot > 0 && mask == "*.*") return false;
  // Disabled slots count as well, and the slot being edited is skipped so that it cannot clash
  // with itself.
  for (int other = 0; other < MaskSlotCount; ++other) {
    if (other != slot && slots[other].Mask.View() == mask) return false;
  }
  return true;
}

// Returns true when the slot took a new mask.
bool EditSlot(const DialogBox& box, MaskList& slots, int slot) {
  const auto row = static_cast<std::uint8_t>(slot + 1);
  PutWinText("Edit this mask", EditRow, MaskColumn, box.TitleAttr);
  PutWinText(std::string(MaskWidth + 1, ' '), row, MaskColumn, EditFieldAttr());
  Chime();
  // The editor works on a copy, so a cancelled or refused entry leaves the slot as it was.
  std::string mask = slots[slot].Mask.Str();
  bool cancelled = false;
  EditLine("", box.Row(row), box.Column(MaskColumn), MaskWidth, box.TextAttr, EditFieldAttr(), EditFieldAttr(),
           cancelled, mask);
  bool changed = false;
  // An emptied or unchanged entry is dropped without the alarm; only a mask that breaks the rules
  // sounds it.
  if (!cancelled && !mask.empty() && mask != slots[slot].Mask.View()) {
    if (MaskAllowed(slots, slot, mask)) {
      slots[slot].Mask = mask;
      changed = true;
    } else {
      Alarm();
    }
  }
  // MaskWidth + 2 is 14 cells, the exact length of "Edit this mask"; a longer prompt would leave
  // its end on the screen.
  PutWinText(std::string(MaskWidth + 2, ' '), EditRow, MaskColumn, box.TextAttr);
  return changed;
}

}  // namespace

bool MaskDialog(PString<12>& resultMask) {
  const bool right = RightWindowActive;
  MaskSlot* list = right ? Settings.RightMaskList : Settings.LeftMaskList;
  PString<79>& pathSpec = right ? Settings.RightPathSpec : Settings.LeftPathSpec;
  MaskList slots;
  // All edits go to this copy; the settings are written only after the window is closed.
  std::copy(list, list + MaskSlotCount, slots.begin());

  EditorOptionsKept kept;
  DialogBox box;
  const std::uint8_t left = right ? 47 : 8;
  if (!OpenDialog(box, left, 7, static_cast<std::uint8_t>(left + 25), 15, 22, " Select/Change Masks ")) {
    // Without a window the caller still gets slot 1's present mask, and neither the settings nor
    // RereadPending are touched.
    resultMask = list[0].Mask;
    return false;
  }
  EditorOptions.UpperCaseKeys = true;
  EditorOptions.CursorAtEnd = true;
  for (int slot = 0; slot < MaskSlotCount; ++slot) {
    DrawMark(slots, slot, box.TextAttr);
    DrawMask(slots, slot, box.TextAttr);
  }
  bool changed = false;
  int slot = 0;
  while (true) {
    DrawMask(slots, slot, DialogFieldAttr());
    UseNoCursor();
    const std::uint16_t code = ReadKeyCode();
    DrawMask(slots, slot, box.TextAttr);
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);
    const auto scan = static_cast<std::uint8_t>(code >> 8);
    // Esc and Ctrl-Break only end the loop: the edits made so far are still stored below, so there
    // is no way to discard them here.
    if (ch == KeyEsc || code == CtrlBreakCode) break;
    if (ch == ' ' || ch == '+') {
      slots[slot].Enabled = slots[slot].Enabled ? 0 : 1;
      DrawMark(slots, slot, box.TextAttr);
      changed = true;
      // Toggling moves on to the next slot, so pressing the key repeatedly flips one slot after
      // another, wrapping from the last to the first.
      slot = (slot + 1) % MaskSlotCount;
    } else if ((ch == 0 && scan == ScanDown) || ch == 'P' || ch == 'p') {
      slot = (slot + 1) % MaskSlotCount;
    } else if ((ch == 0 && scan == ScanUp) || ch == 'H' || ch == 'h') {
      // Adding MaskSlotCount - 1 steps back without going negative: with six slots, slot 0 gives 5
      // % 6 = 5, the last one.
      slot = (slot + MaskSlotCount - 1) % MaskSlotCount;
    } else if (ch == KeyEnter) {
      if (EditSlot(box, slots, slot)) changed = true;
      // Needed after a cancelled or refused edit too, since the row was blanked in the edit colour
      // and has to show the slot's mask again.
      DrawMask(slots, slot, box.TextAttr);
    }
  }
  CloseDialog(box);

  // The directory stays and only the mask part changes: "C:\TOOLS\*.*" with "*.ZIP" in slot 1
  // becomes "C:\TOOLS\*.ZIP". Slot 1's mask is used even when its mark is off.
  pathSpec = WithBackslash(DirectoryPart(pathSpec.View())) + slots[0].Mask.Str();
  std::copy(slots.begin(), slots.end(), list);
  RereadPending = true;
  resultMask = slots[0].Mask;
  return changed;
}
