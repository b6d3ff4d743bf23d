/*
 * Stands between the programs and the archive engine, turning engine errors into messages that
 * name the archive and a plain true or false for the caller. Both reading and writing first refuse
 * special files, before the engine touches the path. An archive opened here stays open in the
 * caller's OpenedArchive, whose destructor closes it.
 */
#include "archive_access.h"

#include <cstdio>

#include "platform/host/safe_write.h"

namespace arctool {

namespace {

// "NUL" or a pipe is no archive: nothing is read from it (a pipe would wait) or written there.
bool RefusedSpecialFile(const ArchiveName& name, const char* outcome) {
  const char* kind = SpecialFileKind(name.HostPath);
  if (!kind) return false;
  Complain(name.DosPath + " is " + kind + ", not an archive file: " + outcome);
  return true;
}

}  // namespace

bool OpenForReading(const ArchiveName& name, OpenedArchive& opened, bool keepWholeMembers) {
  if (!name.Exists) {
    Complain("archive not found: " + name.DosPath);
    return false;
  }
  if (RefusedSpecialFile(name, "nothing was done")) return false;
  arc::ArcError error = arc::OpenArcArchive(name.HostPath, opened.Archive, keepWholeMembers);
  // Damaged is set only on a successful open, so a caller that gets true still has to look at it
  // to learn that members may be missing.
  opened.Damaged = error == arc::ArcError::None && opened.Archive.Directory.Cut;
  if (error == arc::ArcError::None) return true;
  Complain(name.DosPath + ": " + arc::ArcErrorText(error));
  return false;
}

bool CommitPlan(const arc::ArcWritePlan& plan, const arc::ArcArchive* old, const ArchiveName& name,
                const arc::ArcWriteProgress& progress) {
  if (RefusedSpecialFile(name, "nothing was written")) return false;
  // SIZE_MAX stands for "no entry to blame"; the bounds check below then leaves the entry name out
  // of the message.
  size_t failedEntry = SIZE_MAX;
  arc::ArcError error = arc::CommitArcWrite(plan, old, name.HostPath, progress, &failedEntry);
  if (error == arc::ArcError::None) return true;
  std::string what = arc::ArcErrorText(error);
  if (failedEntry < plan.Entries.size()) what = plan.Entries[failedEntry].Name + ": " + what;
  Complain(what + "; " + name.DosPath + (old ? " is unchanged" : " was not made"));
  return false;
}

std::string DosDateText(uint16_t date) {
  char text[16];
  // Date 5023 holds month 12, day 31 and year offset 9, which gives "12-31-89". The % 100 turns
  // 2005 into "05".
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", (date >> 5) & 15u, date & 31u, (1980u + (date >> 9)) % 100u);
  return text;
}

std::string DosTimeText(uint16_t time) {
  char text[16];
  // The low five bits, the seconds, are dropped: 48992 gives "23:59".
  std::snprintf(text, sizeof text, "%02u:%02u", (time >> 11) & 31u, (time >> 5) & 63u);
  return text;
}

}  // namespace arctool
