// Member names of tar-like archives on their way to files: the form they are matched and
// written in, the names a command line chooses them by, and where they land below the target.
#pragma once

#include <string>
#include <vector>

// The stored name without a leading "./" (tar's "./src/a.c" is "src/a.c") and without a
// trailing "/"; "" for the archive's own top folder (".", "./").
std::string MemberPath(const std::string& stored);

// The names of a command line as members are matched against them: "\" is "/", no "./".
std::vector<std::string> MatchNames(const std::vector<std::string>& typed);

// Names as stored (the program's own calls): only MemberPath's form, a "\" kept as it is.
std::vector<std::string> StoredNames(const std::vector<std::string>& listed);

// True when a name chooses the member (path as MemberPath gives it): its whole path or its
// name without folders, in any case, a DOS pattern on either, or a folder it lies in.
bool NameChooses(const std::string& name, const std::string& path);

// Where a member goes below the target, "/" between parts: its folders kept when folders is
// set, else its name alone ("" for a folder entry: nothing to make). False with the reason
// when the name would leave the target, name the target itself or hold a NUL byte.
bool PlanXtractTarget(const std::string& path, bool isFolder, bool folders, std::string& relative,
                      std::string& problem);
