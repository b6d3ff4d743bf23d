// The batch runners: they add the tagged file or member names to a driver's command, split the
// work into archiver calls, run each through RunProgram on the plain DOS screen, time the batch
// and report at the end. The response-file runner is in response_file.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archivers/archiver_profiles.h"
#include "platform/screen/dos_screen.h"

// Limits of the command lines the runners build.
constexpr std::size_t FileBatchLimit = 110;    // a name joins a file batch while below this
constexpr std::size_t MemberBatchLimit = 120;  // ... a member batch
constexpr std::size_t SingleCommandLimit = 79;
constexpr std::size_t PerArchiveLimit = 64;

// Batch times in milliseconds since midnight, shared with the conversion; BatchWaitMs is the
// time spent waiting for keys in between, which the elapsed time leaves out.
extern std::uint32_t BatchStartMs;
extern std::uint32_t BatchEndMs;
extern std::uint32_t BatchWaitMs;

// The plain DOS screen of one batch: what the batch owes the user starts at nothing (no key
// wait, no calls counted, no waiting time), and a pending note is shown first.
void StartBatch();
class BatchScreen {
 public:
  explicit BatchScreen(bool lineCursor = true, bool restoreAttr = false) : Screen(lineCursor, restoreAttr) {
    StartBatch();
  }
  void Restore() { Screen.Restore(); }

 private:
  DosScreen Screen;
};

// One archiver call of a batch: true when it ran and ended with exit code 0. A line longer than
// the command processor takes whole is not run (a cut line names other files or drops its
// switch); that, and a command processor that could not start, is told on the DOS screen. Every
// call is counted for the summary, and a failed one makes the batch end with a key wait even
// without pauses, so that what the archiver said is read and the run not taken for a success.
bool RunBatchCall(const std::string& line);
// The same, with the archiver's exit code (-1 when it did not run).
bool RunBatchCall(const std::string& line, int& exitCode);
// False, told on the DOS screen (with the folder that takes most of the line) and counted as a
// failed call, when the line is longer than limit.
bool CommandFits(const std::string& line, std::size_t limit);
// The same for a line that carries a tagged member: told the same way, and counted as a member
// left out rather than as a failed call.
bool MemberFits(const std::string& line, std::size_t limit);
// After a line too long to run: the folder that takes most of it, said on the DOS screen (the
// longest of the windows' folders, the response file's and the more given that the line holds).
void TellLongFolder(const std::string& line, const std::vector<std::string>& more = {});
// The end of a batch: the summary when pauses are on, else the failures and a key wait when owed.
void EndOfBatch(std::uint16_t count);
// The same for a batch of tagged members, asked of them: the summary counts the members, the
// ones passed on and the ones left out, and says so without pauses too when some were left out.
void EndOfMemberBatch(std::uint16_t asked);
// A line the next batch shows first on its DOS screen, with a key wait at its end so that it is
// read, for as long as the note lives.
class BatchNote {
 public:
  explicit BatchNote(std::string text);
  ~BatchNote();
  BatchNote(const BatchNote&) = delete;
  BatchNote& operator=(const BatchNote&) = delete;
};
// Something was told on the DOS screen that the user must be able to read before it goes.
void OweKeyWait();
// A tagged member of this batch was left out (and told): counted for the summary, with a key wait.
void CountMemberLeftOut();
// A key read in the middle of a batch; the time spent waiting is not counted as batch time.
std::uint16_t ReadBatchKey();
// The archiver calls of a batch: all, the failed ones, and among those the ones that did part
// of the work (the archiver says so by its exit code) and the ones that did nothing (not run,
// or the archiver says so).
struct CallTally {
  std::uint16_t Calls = 0;
  std::uint16_t Failed = 0;
  std::uint16_t InPart = 0;
  std::uint16_t NothingDone = 0;
};
// The summary line for a batch with failed calls ("2 of 5 archiver calls failed, 1 of them in
// part."); empty when none failed. "Nothing was done" only when no failed call did anything.
std::string FailureSummary(const CallTally& tally);
// The tagged members of a batch: asked for, and left out of every call.
struct MemberTally {
  std::uint16_t Asked = 0;
  std::uint16_t LeftOut = 0;
};
// The summary line for a member batch: "11 tagged members passed on to the archiver.", "2 of
// 11 tagged members passed on to the archiver, 9 left out." or, with none passed on, that
// nothing was done.
std::string MemberSummary(const MemberTally& members);

// Elapsed batch time as "mm:ss:hh", key waits left out; a batch that ran over midnight counts on.
std::string FormatElapsed();
// "Updated n archive files." (n above 0; the failures instead when calls failed; in a member
// batch the member count and then the failures), the time used, and a key wait.
void ShowRunSummary(std::uint16_t count);

// The left and right windows' directories, and a directory with a backslash.
std::string LeftDirectory();
std::string RightDirectory();

// Tagged files of the left list among entries 1 to n, and tagged members among 1 to count.
std::uint16_t TaggedFilesAmong(std::uint16_t n);
std::uint16_t TaggedMembersAmong(std::uint16_t count);

// One archive per tagged file: command, the right directory and the file's base name, the
// file's path. A command beginning with "*" adds " /D" to every call. A call longer than 79
// characters is not run.
void RunSingleArchives(std::string_view command, std::uint16_t n);
// Every tagged file of the left window into every archive of the right window (of the active
// system's extension); n and m the two windows' entry counts.
void RunUpdate(std::uint16_t n, std::uint16_t m);
// The command once per tagged archive, with its name and the right directory as the target in
// the system's form (ARC: a file pattern in it; ARCE: its switch after it); a line longer
// than 64 characters is not run. Between archives, with pauses on, a prompt that Esc ends the
// batch at.
void RunPerArchive(std::string_view command, std::uint16_t n, const ArchiverProfile* system = ActiveProfile());
// The tagged members' names on command lines kept below 120 characters, each line whole within
// what the command processor takes; in the system's form the names go into the right directory
// (ARC, PAK), or its target and switch follow them (ARCE).
void RunMemberBatches(std::string_view command, std::uint16_t count, const ArchiverProfile* system = ActiveProfile());
// The tagged files' names on command lines kept below 110 characters; move adds " /D".
void RunFileBatches(std::string_view command, std::uint16_t n, bool move);
// One complete command on the DOS screen, timed, with the summary when pauses are on.
void RunOneCommand(std::string_view command);
