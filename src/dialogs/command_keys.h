// The " Command Keys " help screen (Backspace or Ctrl-H, from the main window or a menu).
#pragma once

// Shows the keys, waits for one key and closes its window.
void ShowCommandKeys();
