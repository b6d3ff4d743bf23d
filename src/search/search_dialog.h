// The " File Search " dialog: plain files or archives, the name (with an optional drive
// prefix), the search itself, and "Sorry, file not found." when nothing was reported.
#pragma once

// Runs the dialog and the search it asks for; true when a hit was reported. Members tagged in
// a viewer the search opened are left for the caller (TaggedCount above 0).
bool FileSearchDialog();
