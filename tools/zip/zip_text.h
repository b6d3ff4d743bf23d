// Names and comments from an archive as the terminal takes them: it never gets a control byte
// from an archive (it could recolour the screen, set the title, ring, ...). How a stored name
// becomes a host name: formats/zip_names.h.
#pragma once

#include <string>
#include <string_view>

// Text for the terminal, by the rule of every program (common/shown_text.h): a name flagged
// UTF-8 is read as UTF-8, any other text as code page 437. keepLineEnds leaves CR, LF and tab
// alone (comments).
std::string ShownText(std::string_view stored, bool utf8Flag, bool keepLineEnds = false);

// A part of a host-ready name (read as UTF-8 where it is) as a message shows it.
inline std::string ShownNamePart(std::string_view part) { return ShownText(part, true); }
