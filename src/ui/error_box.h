// The " Critical Error " box, drawn with the text windows; start-up installs it into the DOS
// layer (SetDefaultErrorBox), which has no windows of its own.
#pragma once

#include <string_view>

// The box itself: the " Critical Error " window, the alarm, the two texts and one key. A
// message with a line break shows its second line two rows below the first.
void ShowErrorBox(std::string_view message);
