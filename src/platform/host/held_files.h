// Files of the program's own that must not outlive it (the response file while an archiver
// reads it): removed at exit and by the fatal-signal handler, whichever way the program ends.
// A parent that may outlive a kill the program cannot catch hands it a channel (an open file
// in KSTRHELDFD) in which the held names stand, one a line, for the parent to remove.
#pragma once

#include <string>

constexpr const char* HeldFilesVariable = "KSTRHELDFD";
// The name the launcher gives its in-memory list (/proc shows it as "/memfd:" and this name).
constexpr const char* HeldFilesChannelName = "kestrelon-held";

// Takes the channel a parent handed over, if any, and keeps it from the program's children.
void AdoptHeldFilesChannel();
// Holds the host file until released; false when every slot is taken (nothing is held then).
bool HoldTemporaryFile(const std::string& hostPath);
void ReleaseTemporaryFile(const std::string& hostPath);
// Removes every held file; safe in a signal handler.
void RemoveHeldFiles();

// For the parent: the names that stand in a channel's file, held when the program ended.
std::string HeldFilesListed(int fd);
