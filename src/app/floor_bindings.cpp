// What the low floors take from the high ones, installed before main in every program built on
// the floors (compiled into each program, so no static library can leave it out): the platform
// reads the settings record's switches through pointers and shows critical errors in ui's box;
// the help screen lists the app's key rows.
#include "app/main_keys.h"
#include "core/key_rows.h"
#include "core/settings.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/screen/sound.h"
#include "ui/error_box.h"

namespace {

[[maybe_unused]] const bool FloorsBound = [] {
  BindSoundSwitch(&Settings.SoundOn);
  BindEmsSwitch(&Settings.EmsInUse);
  BindDriveList(&Settings.DriveList);
  SetDefaultErrorBox(ShowErrorBox);
  BindKeyRows(MainKeyRows());
  return true;
}();

}  // namespace
