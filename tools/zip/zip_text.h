// Names and comments from an archive as the terminal takes them: it never gets a control byte
// from an archive (it could recolour the screen, set the title, ring, ...). How a stored name
// becomes a host name: archive/zip_names.h.
#pragma once

#include <string>
#include <string_view>

// Text for the terminal: in a UTF-8 locale every control character shows as its code-page-437
// glyph and other characters as themselves; otherwise as ^X, and non-ASCII as "?".
// keepLineEnds leaves CR, LF and tab alone (comments).
std::string ShownText(std::string_view stored, bool utf8Flag, bool keepLineEnds = false);
