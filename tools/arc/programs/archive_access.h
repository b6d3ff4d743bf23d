// Opening an archive for the programs and putting a new one in place, with their messages.
#pragma once

#include "arc_tool.h"

namespace arctool {

struct OpenedArchive {
  arc::ArcArchive Archive;
  bool Damaged = false;  // cut off: only the members before the cut are listed
  OpenedArchive() = default;
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;
  ~OpenedArchive() { arc::CloseArcArchive(Archive); }
};

// Complains (naming the archive) and returns false when it cannot be read. keepWholeMembers
// opens an archive that is cut off with its whole members (Damaged), for reading them out.
bool OpenForReading(const ArchiveName& name, OpenedArchive& opened, bool keepWholeMembers = false);
// Writes the plan beside the archive and renames it into place; complains on failure, when
// the archive is left as it was.
bool CommitPlan(const arc::ArcWritePlan& plan, const arc::ArcArchive* old, const ArchiveName& name,
                const arc::ArcWriteProgress& progress = {});

// "12-31-89", "23:59" from the DOS packed date and time.
std::string DosDateText(uint16_t date);
std::string DosTimeText(uint16_t time);

}  // namespace arctool
