// What the contents viewer does to the members of the MemberTable: ordering them by name,
// finding one by its first character, and the command that shows one through LIST.
#pragma once

#include <cstdint>
#include <string>

// Orders members 1 to count by name, ascending: a Shell sort of the ZIP name slots (header
// slots moved with them), or the 29-byte ARC/PAK headers by their name field. Tags are not
// moved: the viewer clears them first.
void SortMembers(std::uint16_t count);

// The first member (from 1) whose name begins with the character, either case (ZIP: the name
// as shown, path included; ARC/PAK: the name field); 0 when none does.
std::uint16_t FirstMemberStartingWith(char first, std::uint16_t count);

// The command that prints member k to standard output under the given archive system, the
// archive path expanded to a full DOS path, and the
// name given as nameWord: the member's name, or "@" and a list file that holds it.
std::string MemberPrintCommand(std::uint8_t archiveSystem, const std::string& archivePath, const std::string& nameWord);

// MemberPrintCommand with the member's own name. Empty when no system is chosen, or when the
// member's name holds a character the command processor reads as a pipe or redirection (or a
// control character): a name from the archive must not decide what the command line does.
std::string MemberViewCommand(std::uint8_t archiveSystem, const std::string& archivePath, int k);

// True when the name can only reach the archiver through a list file: a blank would split it,
// a double quote join it to more, a pipe or redirection sign change the command, a leading "-"
// or "/" make it a switch and a leading "@" a list file of its own.
bool NameNeedsListFile(const std::string& name);
// True when a list file holds the name as one line of it: no control character.
bool NameFitsListFile(const std::string& name);

// True when the name may stand on a command line as one plain word of it.
bool NameSafeOnCommandLine(const std::string& name);
