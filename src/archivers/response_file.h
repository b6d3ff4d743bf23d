// The response file "KSTRRESP.$!$": the tagged names, one per CR LF line, for an archiver that
// reads them with "@", and the runner that writes it, runs the command and deletes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

constexpr const char* ResponseFileName = "KSTRRESP.$!$";

// Full path of the response file. Fixed once, from the left window's directory when the main
// loop starts; it does not follow later changes of directory.
extern PString<79> ResponseFile;
void FixResponseFilePath();

// How a response-file run goes: the menu item that composed the command knows.
enum class ResponseMode : std::uint8_t {
  Alone,    // the command by itself: the archiver picks the files (PKZIP "-i")
  List,     // the names into the response file, then one call
  PerFile,  // one call per tagged file, its path after the command (PKPAK "-vc")
};

// The command with the names of the tagged files (positions 1 to count of the left list) or
// members (of the member table) in the response file, run in the given mode. A deletion of
// members puts the viewer's archive (CheckedArchive) after the command. When the file cannot
// be made, the error box shows 0x9900 and nothing runs.
void RunWithResponseFile(std::string_view command, std::uint16_t count, bool members, bool deleting,
                         ResponseMode mode = ResponseMode::List);

struct ResponseName {
  std::string Name;
  bool Skipped = false;    // a member name the response file cannot hold: told, not listed
  bool RunsAlone = false;  // PerFile: a call of its own instead of a list line
};
struct ResponseRun {
  ResponseMode Mode = ResponseMode::List;
  std::string Line;           // the call (Alone), or the call that reads the list (List)
  std::string PerFilePrefix;  // PerFile: the command and the left folder, before each name
  std::vector<ResponseName> Names;
};
// The run RunWithResponseFile carries out, with listPath as the response file; reads the tags
// and the tables, changes nothing.
ResponseRun PlanResponseRun(std::string_view command, std::uint16_t count, bool members, bool deleting,
                            const std::string& listPath, ResponseMode mode = ResponseMode::List);
// The response file as a line of lineLength characters names it: its whole path; or, when that
// makes the line longer than the command processor takes and the file lies in currentDir (where
// a bare name is looked for), its bare name, so that a deep folder does not stop every call.
std::string ResponseListName(const std::string& listPath, std::size_t lineLength, const std::string& currentDir);
