// The " Default ARChive System " menu.
#pragma once

// Builds, runs and disposes of the menu; a chosen item sets Settings.ArchiveSystem, Esc
// changes nothing.
void ChooseArchiveSystem();
