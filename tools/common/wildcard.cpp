/*
 * Matches names against DOS wildcards by one of two routes, chosen by the name and not by the
 * pattern: names of 8.3 shape go to DosNameMatches, longer or oddly dotted ones to the local glob.
 */
#include "common/wildcard.h"

#include <cctype>
#include <string>

#include "platform/host/dos_find.h"

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A name DOS itself could hold: at most 8 characters, a dot and at most 3.
bool FitsDosName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
  std::string_view ext = name.substr(dot + 1);
  return dot >= 1 && dot <= 8 && ext.size() <= 3 && ext.find('.') == std::string_view::npos;
}

// Plain glob for names outside the 8.3 form: "*" any run, "?" one character.
bool MatchGlob(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || Upper(p[pi]) == Upper(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      // Remembers the star and where its run began. On a later mismatch the run grows by one
      // character and matching restarts after the star: *ab on "aab" fails at the second a, then
      // succeeds from there.
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool HasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  if (FitsDosName(name)) return DosNameMatches(std::string(pattern), std::string(name));
  // The glob would demand a dot, so a long name without one needs this case.
  if (pattern == "*.*") return true;
  return MatchGlob(pattern, name);
}
