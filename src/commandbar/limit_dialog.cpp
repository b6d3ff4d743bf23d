#include "commandbar/limit_dialog.h"

#include <string>

#include "core/settings.h"
#include "commandbar/command_bar.h"
#include "core/file_list.h"
#include "ui/line_editor.h"
#include "ui/windows.h"

namespace {

struct LimitRule {
  std::int32_t Which;
  const char* Noun;
  std::int32_t Maximum;
};

constexpr LimitRule LimitRules[] = {
    {BarFileLimit, "files: ", LimitMaximum},
    {BarDirLimit, "directories: ", 150},
    {BarMemberLimit, "ARChive entries: ", LimitMaximum},
};

const LimitRule* RuleFor(std::int32_t which) {
  for (const LimitRule& rule : LimitRules)
    if (rule.Which == which) return &rule;
  return nullptr;
}

// The field the item edits: the expanded-memory limits are the ones in use while the lists
// live in the page frame.
Word16& LimitField(std::int32_t which) {
  bool ems = Settings.EmsInUse != 0;
  if (which == BarFileLimit) return ems ? Settings.FileLimitEms : Settings.FileLimit;
  if (which == BarDirLimit) return ems ? Settings.DirLimitEms : Settings.DirLimit;
  return Settings.MemberLimit;
}

// With expanded memory the directory lists live in its 64 KB frame beside the file lists, so
// that limit goes as high as the frame holds beside the file limit (the shipped 250 among
// them), and no higher: a limit that cannot be placed would be lost at the next start. File
// lists the frame cannot hold go on the heap, and past the DOS machine's limit into the
// host's memory, so the file limit is never bound by the frame.
constexpr std::int32_t FieldMaximum = 999;

std::int32_t MaximumFor(const LimitRule& rule) {
  if (!Settings.EmsInUse || rule.Which != BarDirLimit) return rule.Maximum;
  if (!ListsFitFrame(Settings.FileLimitEms, 1)) return rule.Maximum;
  std::int32_t most = FieldMaximum;
  while (most > 1 && !ListsFitFrame(Settings.FileLimitEms, std::uint32_t(most))) --most;
  return most;
}

// Five digits take the largest limit.
constexpr std::uint8_t FieldWidth = 5;

}  // namespace

bool SetLimitDialog(std::int32_t which) {
  const LimitRule* rule = RuleFor(which);
  if (!rule) return false;
  TextWindow* window = nullptr;
  if (!CreateWindow(window, 19, 8, 59, 15, true, true, false, Settings.ColourAttrs[67], Settings.ColourAttrs[68],
                    Settings.ColourAttrs[69], " Set Limit "))
    return false;
  if (!OpenWindow(window)) {
    FreeWindow(window);
    return false;
  }
  Word16& field = LimitField(which);
  std::int32_t value = field;
  bool cancelled = true;
  // The field is too short for a message of its own: the range it takes stays in view below
  // it, so a refused number's bell says what would be taken.
  const std::int32_t maximum = MaximumFor(*rule);
  PutText("A number from 1 to " + NumWithCommas(maximum, 1, 'r') + ".", 13, 21, window->TextAttr);
  EditNumber(std::string("Enter maximum ") + rule->Noun, 11, 21, FieldWidth, window->TextAttr, window->TextAttr, 1,
             maximum, cancelled, value);
  bool changed = !cancelled && value != field;
  if (!cancelled) field = static_cast<std::uint16_t>(value);
  CloseWindow();
  FreeWindow(window);
  return changed;
}
