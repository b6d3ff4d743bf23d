// What the contents viewer does to the members of the MemberTable: ordering them by name,
// finding one by its first character, and the command that shows one through LIST.
#pragma once

#include <cstdint>
#include <string>

// Orders members 1 to count by name, ascending: a Shell sort of the ZIP name slots (header
// slots moved with them), or the 29-byte ARC/PAK headers by their name field. Tags are not
// moved: the viewer clears them first.
void SortMembers(std::uint16_t count);

// The first member (from 1) whose name begins with the character (ZIP: the stored name with
// its path; ARC/PAK: the name field); 0 when none does.
std::uint16_t FirstMemberStartingWith(char first, std::uint16_t count);

// The command line that pipes member k into LIST.COM under the given archive system (the
// active one, not the archive's type), the archive path expanded to a full DOS path. Empty
// when no system is chosen, or when the member's name holds a character the command processor
// reads as a pipe or redirection (or a control character): a name from the archive must not
// decide what the command line does.
std::string MemberViewCommand(std::uint8_t archiveSystem, const std::string& archivePath, int k);

// True when the name may stand on a command line as one plain word of it.
bool NameSafeOnCommandLine(const std::string& name);
