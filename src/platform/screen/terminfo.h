// What the terminal's description (terminfo) holds, as the bytes to send. Every call but
// TerminalUsable reads the description curses has current.
#pragma once

#include <string>

// A description's string as the bytes to send: its delays ($<5>, $<2*/>) are for terminals
// that needed time to act on a sequence, and no terminal written to here needs them, so they
// go rather than reach the screen as text. Anything that is not a whole delay stays.
void AppendWithoutDelays(std::string& out, const char* s);
// The string capability name, as AppendWithoutDelays gives it; nothing when the description
// has none.
void AppendCap(std::string& out, const char* name);
std::string CapString(const char* name);
// True when the description has the string capability name, not empty.
bool HasCap(const char* name);

// Before the description is used: one that cannot place the cursor (dumb, a printing
// terminal) cannot show the screen. The reason goes to refusal.
bool TerminalUsable(const char* term, std::string& refusal);
