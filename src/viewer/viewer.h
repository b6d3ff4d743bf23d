// The archive contents viewer: the members that a reader has just put into the MemberTable,
// fifteen to a page in a framed window over the panels. The user moves through them, tags
// members for extraction, shows one through the archiver and LIST, and prints the list.
//
// The tags stay in the MemberTable (in the viewer's sorted order) when the viewer closes, with
// TaggedCount and MemberCount, for the extract drivers; the next archive read and the next
// viewer overwrite them.
#pragma once

#include <cstdint>
#include <string>

// The drive-wide search sets SearchViewing while the viewer shows a hit: the members keep
// archive order (so the hit's number stays valid) and F1 leaves the viewer for the next hit.
// Esc on a hit sets SearchStop, which ends the search.
extern bool SearchViewing;
extern bool SearchStop;

// Shows members 1 to memberCount of the archive at archivePath (its title, and the path on the
// member commands). startMember: the member shown first, with its page (0: member 1). Tagging
// is never allowed while the right window is active. A count of 0 or less closes at once.
// Enter shows a member through the program of the archive's own kind (OwnArchiveSystem); when
// the active system cannot extract from the archive, the bottom frame says so until a key.
// Returns on Esc, or on F1 during a search; Alt-X ends the program.
void ViewArchive(const std::string& archivePath, std::uint16_t startMember, std::int16_t memberCount,
                 bool taggingAllowed);

// The panels' hook for an archive entry (ARC, ZIP, PAK): reads its member directory by the
// extension, opens the viewer with tagging as far as the active archive system can extract
// that type, then hands tagged members to the UnArchive command and clears TaggedCount.
// True when members went to UnArchive.
bool OpenArchiveFromWindow(const std::string& archivePath);

// Installs OpenArchiveFromWindow with SetOpenArchiveHook; run once at start-up.
void InstallViewerHooks();
