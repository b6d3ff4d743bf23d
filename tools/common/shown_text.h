// Text from an archive (member names, comments, remarks) as a program prints it: inert on any
// terminal, by one rule for every program. In a UTF-8 locale a printable character shows as
// itself and a C0 control or DEL as its code-page-437 glyph, as the contents viewer shows it.
// In any other locale only printable ASCII goes out as it is: a C0 control shows as ^X (DEL as
// ^?), and every other character as \uXXXX, its Unicode value. NUL is ^@ and a C1 control is
// \u0080 to \u009F in both, so no escape sequence, bell or C1 control ever reaches the terminal.
#pragma once

#include <string>
#include <string_view>

// True when the locale (LC_ALL, else LC_CTYPE, else LANG) names UTF-8. Read from the
// environment, so that the program's own C locale is left alone.
bool TerminalTakesUtf8();

// One character as the rule above shows it; keepLineEnds leaves CR, LF and tab alone (comments).
void AppendShownCharacter(std::string& out, char32_t ch, bool keepLineEnds = false);

// Code-page-437 bytes (the names, comments and remarks of ARC-family archives) as shown.
std::string ShownText(std::string_view bytes);

// A host file name (UTF-8 on Linux) as shown: each valid UTF-8 sequence as its character, any
// other byte as its code-page-437 glyph.
std::string ShownHostName(std::string_view name);
// The terminal cells shown text takes: two for a wide (East Asian, emoji) character, none for
// a combining mark, one for any other character.
size_t ShownCells(std::string_view shown);
// Shown text padded with blanks to width cells (a column of names lines up whatever they hold).
std::string PadToCells(std::string shown, size_t width);

// ShownText padded with blanks to width columns.
std::string ShownTextPadded(std::string_view bytes, size_t width);
