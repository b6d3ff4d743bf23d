#include "app/convert_command.h"

#include "core/settings.h"
#include "archive/other_directory.h"
#include "archivers/archiver_profiles.h"
#include "archivers/batch_runners.h"
#include "archivers/conversion.h"
#include "core/file_list.h"
#include "panels/panel_commands.h"
#include "panels/panel_display.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/screen.h"

namespace {

struct KeyConversion {
  std::uint8_t Key;
  const char* Extract;
  const char* ExtractWithPassword;  // followed by the password and a blank; null: no password
  const char* Add;
  std::uint8_t Direction;
};

constexpr KeyConversion Conversions[] = {
    {7, "PKUNZIP -x ", nullptr, "PAK a ", ConvertZipToPak},
    {8, "PAK e ", "PAK e /G", "PKZIP -a ", ConvertPakToZip},
    {9, "PKUNZIP -x ", nullptr, "PKPAK -a ", ConvertZipToArc},
    {10, "PKUNPAK -x ", "PKUNPAK -xg", "PKZIP -a ", ConvertArcToZip},
};

}  // namespace

bool PlanConversion(std::uint8_t functionKey, ConvertPlan& plan) {
  for (const KeyConversion& c : Conversions) {
    if (c.Key != functionKey) continue;
    // The rows for keys 7 and 9 have no password form, so key 7 gives "PKUNZIP -x " even while a
    // password is in use.
    const bool password = Settings.UsePassword && !Settings.Password.Empty() && c.ExtractWithPassword;
    plan.ExtractCommand = password ? c.ExtractWithPassword + ScrambleText(Settings.Password.View()) + " " : c.Extract;
    plan.AddCommand = c.Add;
    plan.Direction = c.Direction;
    return true;
  }
  return false;
}

bool PlanOtherConversion(ConvertPlan& plan) {
  std::uint16_t first = 0;
  for (std::uint16_t i = 1; i <= LeftPanel.Count && TagFlags && first == 0; ++i)
    if (TagFlags[i - 1]) first = i;
  if (first == 0 || !IsOtherArchiveEntry(LeftPanel.Files[first - 1], false)) return false;
  // The active system's format, packed as the conversions pack: PKZIP, PKPAK for the ARC
  // systems, PAK. A ZIP archive takes the tree with its folders; ARC and PAK hold names only, so
  // the files come out flat, and an archive whose members share a name is not converted.
  const std::string extractor = OtherProgram;
  switch (Settings.ArchiveSystem) {
    case KindPkzip: plan = {extractor + " -o -d ", "PKZIP -a -P ", ConvertOtherToZip}; break;
    case KindPak: plan = {extractor + " -o ", "PAK a ", ConvertOtherToPak}; break;
    case KindNotChosen: return false;
    default: plan = {extractor + " -o ", "PKPAK -a ", ConvertOtherToArc}; break;
  }
  return true;
}

LoopNext ConvertCommand(std::uint8_t functionKey) {
  ConvertPlan plan;
  if (!PlanConversion(functionKey, plan)) return LoopNext::RefreshCursor;
  if (TaggedFileCount == 0) TagCurrent();
  // Archives of other formats become archives of the active system, whichever key was used.
  PlanOtherConversion(plan);
  {
    DosScreen screen;
    ConvertArchives(plan.ExtractCommand, plan.AddCommand, plan.Direction, ActiveCount);
  }
  const PanelGeometry& left = GeometryOf(false);
  SetWindow(left.TextLeft, left.TextTop, left.TextRight, left.TextBottom);
  if (!Settings.KeepTags || LeftDirectory() == RightDirectory()) ClearTags();
  RefreshWindows(0);
  return LoopNext::Redraw;
}
