// What the terminal's description holds, as the bytes to send.
#include "platform/screen/terminfo.h"

// Turns string capabilities of the current terminal description into bytes ready to send, and
// tests beforehand whether a description will do. tigetstr answers null for a capability that is
// absent and -1 for a name that is no string capability, so both are tested before a string is
// read.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

void AppendWithoutDelays(std::string& out, const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  while (*s != '\0') {
    // "$<5>" is skipped whole, while "$<*>" has no digit and is copied as text.
    if (s[0] == '$' && s[1] == '<') {
      const char* p = s + 2;
      bool digits = false;
      while ((*p >= '0' && *p <= '9') || *p == '.') {
        digits = digits || *p != '.';
        ++p;
      }
      while (*p == '*' || *p == '/') ++p;
      if (digits && *p == '>') {
        s = p + 1;
        continue;
      }
    }
    out += *s++;
  }
}

void AppendCap(std::string& out, const char* name) { AppendWithoutDelays(out, tigetstr(const_cast<char*>(name))); }

std::string CapString(const char* name) {
  std::string s;
  AppendCap(s, name);
  return s;
}

bool HasCap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

bool TerminalUsable(const char* term, std::string& refusal) {
  int status = 0;
  // setupterm replaces cur_term, so the earlier description is kept here and made current again on
  // both ways out.
  TERMINAL* saved = cur_term;
  if (setupterm(term, -1, &status) != OK) {
    refusal = "no terminal description for it";
    set_curterm(saved);
    return false;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  bool ok =
      cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0' && !tigetflag(const_cast<char*>("hc"));
  del_curterm(cur_term);
  set_curterm(saved);
  if (!ok) refusal = "it cannot place the cursor";
  return ok;
}
