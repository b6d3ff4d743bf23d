// Short names. An alias keeps the first usable characters of the host name and its
// extension, with "~N" numbered in host-name byte order, so the same folder gives the same
// aliases on every machine whatever order the host lists it in.
#include "platform/host/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace {

// Characters DOS accepts in a file name besides letters and digits.
bool IsDosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The usable characters of a piece of host name, upper-cased, at most limit of them.
std::string UsableChars(const std::string& text, size_t limit) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= limit) break;
    unsigned char u = Upper(c);
    if (IsDosNameChar(u)) out += char(u);
  }
  return out;
}

std::string AliasFor(const std::string& hostName, int number) {
  size_t start = hostName.find_first_not_of('.');
  std::string rest = start == std::string::npos ? std::string() : hostName.substr(start);
  size_t dot = rest.rfind('.');
  std::string base = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : UsableChars(rest.substr(dot + 1), 3);
  std::string tail = "~" + std::to_string(number);
  std::string head = UsableChars(base, std::min<size_t>(6, 8 - tail.size()));
  // A name with no usable character at all still needs a DOS name.
  if (head.empty()) head = "_";
  return head + tail + (ext.empty() ? "" : "." + ext);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string DosUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(Upper(c));
  return out;
}

bool HasDosWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool IsDos83Name(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base + ext)
    if (!IsDosNameChar(c)) return false;
  return true;
}

std::vector<DosNamedEntry> AssignDosNames(std::vector<std::string> hostNames) {
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<DosNamedEntry> out(hostNames.size());
  std::unordered_set<std::string> taken;
  // Plain names first: the byte-smallest of names that differ only in case (the most
  // upper-case one) keeps the plain form, the others get aliases.
  for (size_t i = 0; i < hostNames.size(); ++i) {
    out[i].HostName = hostNames[i];
    std::string upper = DosUpper(hostNames[i]);
    if (IsDos83Name(upper) && taken.insert(upper).second) out[i].DosName = upper;
  }
  for (DosNamedEntry& e : out) {
    if (!e.DosName.empty()) continue;
    for (int n = 1;; ++n) {
      std::string alias = AliasFor(e.HostName, n);
      if (taken.insert(alias).second) {
        e.DosName = alias;
        break;
      }
    }
  }
  return out;
}

int ListDosFolder(const std::string& hostDir, std::vector<DosNamedEntry>& out) {
  out.clear();
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return errno;
  std::vector<std::string> names;
  errno = 0;
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    names.emplace_back(d->d_name);
  }
  int err = errno;
  closedir(dir);
  if (err != 0) return err;
  out = AssignDosNames(std::move(names));
  return 0;
}

bool FindDosEntry(const std::string& hostDir, const std::string& component, DosNamedEntry& found) {
  if (component.empty()) return false;
  std::string upper = DosUpper(component);
  // An upper-case host name that is a valid 8.3 name always keeps its plain form.
  if (IsDos83Name(upper) && Exists(JoinHost(hostDir, upper))) {
    found = {upper, upper};
    return true;
  }
  std::vector<DosNamedEntry> entries;
  if (ListDosFolder(hostDir, entries) != 0) return false;
  auto pick = [&](auto&& test) {
    for (const DosNamedEntry& e : entries)
      if (test(e)) {
        found = e;
        return true;
      }
    return false;
  };
  if (pick([&](const DosNamedEntry& e) { return e.DosName == upper; })) return true;
  if (HasDosWildcard(component)) return false;
  if (pick([&](const DosNamedEntry& e) { return e.HostName == component; })) return true;
  return pick([&](const DosNamedEntry& e) { return EqualsNoCase(e.HostName, component); });
}

std::string FindHostName(const std::string& hostDir, const std::string& component) {
  DosNamedEntry e;
  return FindDosEntry(hostDir, component, e) ? e.HostName : std::string();
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string DosNameOfHost(const std::string& hostDir, const std::string& hostName) {
  std::string upper = DosUpper(hostName);
  if (upper == hostName && IsDos83Name(upper)) return upper;
  std::vector<DosNamedEntry> entries;
  if (ListDosFolder(hostDir, entries) == 0)
    for (const DosNamedEntry& e : entries)
      if (e.HostName == hostName) return e.DosName;
  return upper;
}
