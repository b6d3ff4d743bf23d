// DOS wildcards for names that are not files on disk (archive members): "*" fills the rest of
// the name or extension field, "?" matches any character or none at the field's end, as DOS
// find first does; the comparison ignores case.
#pragma once

#include <string_view>

bool HasWildcard(std::string_view pattern);
bool MatchDosPattern(std::string_view pattern, std::string_view name);
