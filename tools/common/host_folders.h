// Writing below a target folder on the host: folders are opened part by part from the target,
// never through a symbolic link, so nothing an archive names lands outside it whatever the
// folder holds.
#pragma once

#include <string>
#include <string_view>

// A folder part as a message shows it (each program shows stored names its own way).
using ShownFolderPart = std::string (*)(std::string_view part);

// Opens the folder relative ("/" between parts, "" for base itself) below baseFd, creating
// missing parts when create is set. -1 with the problem when it cannot; errno is ELOOP when a
// part is a symbolic link.
int OpenFolderUnder(int baseFd, const std::string& relative, bool create, ShownFolderPart shown, std::string& problem);

// A text for an errno of writing ("disk full", "access denied", ...).
std::string WriteProblem(int errorNumber);
