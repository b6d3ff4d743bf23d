/*
 * Opens a framed window in three colours and closes it again; a null Window marks a box with
 * nothing to close.
 */
#include "settings/dialog_frame.h"

#include "app/settings.h"
#include "platform/screen/screen.h"
#include "ui/windows.h"

bool OpenDialog(DialogBox& box, std::uint8_t left, std::uint8_t top, std::uint8_t right,
                std::uint8_t bottom, std::uint8_t firstAttr, std::string_view title) {
    box = DialogBox{};
    box.Left = left;
    box.Top = top;
    // firstAttr is the first of three neighbouring positions: 22 takes the text colour from 22,
    // the frame from 23 and the title from 24.
    box.TextAttr = Settings.ColourAttrs[firstAttr];
    box.FrameAttr = Settings.ColourAttrs[firstAttr + 1];
    box.TitleAttr = Settings.ColourAttrs[firstAttr + 2];
    if (!CreateWindow(box.Window, left, top, right, bottom, true, true, false, box.TextAttr,
                      box.FrameAttr, box.TitleAttr, title))
        return false;
    if (!OpenWindow(box.Window)) {
        FreeWindow(box.Window);
        // Cleared so that a later CloseDialog returns at once instead of freeing the window twice.
        box.Window = nullptr;
        return false;
    }
    return true;
}

void CloseDialog(DialogBox& box) {
    if (!box.Window) return;
    CloseWindow();
    FreeWindow(box.Window);
    box.Window = nullptr;
}

// White on red on a colour screen, otherwise black on light grey.
std::uint8_t DialogFieldAttr() { return ColourScreen ? 0x4F : 0x70; }

void RingBell() { WriteConsoleChar(7); }
