// Text from an archive (member names, comments, remarks) as a program prints it: inert on any
// terminal. Printable ASCII stays; every other byte, control codes included, becomes its
// code-page-437 glyph in UTF-8, as the contents viewer shows it, so no escape sequence, bell or
// C1 control in a name ever reaches the terminal.
#pragma once

#include <string>
#include <string_view>

std::string ShownText(std::string_view bytes);

// ShownText padded with blanks to width columns (each byte shows as one glyph).
std::string ShownTextPadded(std::string_view bytes, size_t width);
