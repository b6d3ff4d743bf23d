/*
 * Turns stored and typed member names into one slash form, tests which members a name chooses, and
 * plans where each lands below the target. MatchNames and StoredNames both pass through
 * MemberPath, and NameChooses expects its result on both sides. PlanXtractTarget works on a single
 * path and reports refusals through its return value and problem.
 */
#include "xtract/xtract_names.h"

#include <strings.h>

#include "common/member_path.h"
#include "common/wildcard.h"

std::string MemberPath(const std::string& stored) {
  std::string path = stored;
  while (path.rfind("./", 0) == 0) {
    // Skips the whole run of slashes, so ".//a" becomes "a" and not the absolute "/a".
    size_t next = path.find_first_not_of('/', 2);
    path.erase(0, next == std::string::npos ? path.size() : next);
  }
  if (path == ".") path.clear();
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> MatchNames(const std::vector<std::string>& typed) {
  std::vector<std::string> names;
  names.reserve(typed.size());
  for (std::string name : typed) {
    for (char& c : name) c = c == '\\' ? '/' : c;
    std::string path = MemberPath(name);
    // A typed "." or "./" stays as typed: an empty name would equal the top folder's empty path in
    // NameChooses.
    names.push_back(path.empty() ? name : path);
  }
  return names;
}

std::vector<std::string> StoredNames(const std::vector<std::string>& listed) {
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (const std::string& name : listed) names.push_back(MemberPath(name));
  return names;
}

bool NameChooses(const std::string& name, const std::string& path) {
  const std::string flat = FlattenMemberName(path);
  if (HasWildcard(name)) return MatchDosPattern(name, path) || MatchDosPattern(name, flat);
  // Below, the size test guards the index, and the "/" test lets "src" take "src/a.c" but not
  // "srcs/a.c".
  if (strcasecmp(name.c_str(), path.c_str()) == 0 || strcasecmp(name.c_str(), flat.c_str()) == 0) return true;
  // A folder's name takes what lies in it.
  return path.size() > name.size() && path[name.size()] == '/' &&
         strncasecmp(name.c_str(), path.c_str(), name.size()) == 0;
}

bool PlanXtractTarget(const std::string& path, bool isFolder, bool folders, std::string& relative,
                      std::string& problem) {
  // A NUL would cut the host name short: "..\0x" would open "..".
  if (path.find('\0') != std::string::npos) {
    problem = "a NUL byte in the name";
    return false;
  }
  MemberNameCheck check = CheckMemberName(path, true);
  if (check != MemberNameCheck::Ok) {
    problem = MemberNameProblemText(check);
    return false;
  }
  if (!folders) {
    relative = isFolder ? std::string() : FlattenMemberName(path);
    check = relative.empty() ? MemberNameCheck::Ok : CheckMemberName(relative, false);
    // Written on success too, so only the return value tells whether the name was refused.
    problem = MemberNameProblemText(check);
    return check == MemberNameCheck::Ok;
  }
  relative = path;
  for (char& c : relative) c = c == '\\' ? '/' : c;
  // "A/./B" or "A//B" would name a folder where a file is meant, or the target itself.
  size_t start = 0;
  for (;;) {
    size_t end = relative.find('/', start);
    std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A trailing "/" also ends in an empty part: "A/" is refused, so folder entries must come in
    // MemberPath's form.
    if (part.empty() || part == ".") {
      problem = MemberNameProblemText(MemberNameCheck::Empty);
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}
