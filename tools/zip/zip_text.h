// Names and comments from an archive as the host and the terminal take them: a stored name is
// code page 437 unless flagged UTF-8; the host gets UTF-8 names, and the terminal never gets a
// control byte from an archive (it could recolour the screen, set the title, ring, ...).
#pragma once

#include <string>
#include <string_view>

// The stored name as a host (UTF-8) name: code page 437 bytes become their characters; a name
// flagged UTF-8 stays as it is. Control bytes stay: they are checked where names are checked.
std::string HostNameFromStored(std::string_view stored, bool utf8Flag);

// Text for the terminal: in a UTF-8 locale every control character shows as its code-page-437
// glyph and other characters as themselves; otherwise as ^X, and non-ASCII as "?".
// keepLineEnds leaves CR, LF and tab alone (comments).
std::string ShownText(std::string_view stored, bool utf8Flag, bool keepLineEnds = false);
