// Files of the program's own that must not outlive it (the response file while an archiver
// reads it): removed at exit and by the fatal-signal handler, whichever way the program ends.
#pragma once

#include <string>

// Holds the host file until released; false when every slot is taken (nothing is held then).
bool HoldTemporaryFile(const std::string& hostPath);
void ReleaseTemporaryFile(const std::string& hostPath);
// Removes every held file; safe in a signal handler.
void RemoveHeldFiles();
