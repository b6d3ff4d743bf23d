// Short names. An alias keeps the first usable characters of the host name and its
// extension, with "~N" numbered in host-name byte order, so the same folder gives the same
// aliases on every machine whatever order the host lists it in.
#include "platform/host/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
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

// The usable parts of a host name for its alias: up to six name characters and up to three
// extension characters.
struct AliasParts {
  std::string Head, Ext;
};

AliasParts AliasPartsOf(const std::string& hostName) {
  size_t start = hostName.find_first_not_of('.');
  std::string rest = start == std::string::npos ? std::string() : hostName.substr(start);
  size_t dot = rest.rfind('.');
  std::string base = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : UsableChars(rest.substr(dot + 1), 3);
  std::string head = UsableChars(base, 6);
  // A name with no usable character at all still needs a DOS name.
  if (head.empty()) head = "_";
  return {head, ext};
}

std::string AliasFor(const AliasParts& parts, int number) {
  std::string tail = "~" + std::to_string(number);
  std::string head = parts.Head.substr(0, std::min<size_t>(parts.Head.size(), 8 - tail.size()));
  return head + tail + (parts.Ext.empty() ? "" : "." + parts.Ext);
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
  // Numbering resumes where the last alias with the same parts stopped, so a folder of
  // many similar names costs no more than a folder of different ones.
  std::unordered_map<std::string, int> nextNumber;
  for (DosNamedEntry& e : out) {
    if (!e.DosName.empty()) continue;
    AliasParts parts = AliasPartsOf(e.HostName);
    int& n = nextNumber.try_emplace(parts.Head + "." + parts.Ext, 1).first->second;
    for (;; ++n) {
      std::string alias = AliasFor(parts, n);
      if (taken.insert(alias).second) {
        e.DosName = alias;
        ++n;
        break;
      }
    }
  }
  return out;
}

namespace {

// A folder's names, indexed for lookups. Kept between calls only while the folder's change
// time shows it unchanged (no program can set it back, unlike the modification time); a
// listing is kept only when that time was already well in the past, so that a change in the
// same clock tick cannot go unseen.
struct FolderNames {
  std::string HostDir;
  dev_t Dev = 0;
  ino_t Ino = 0;
  timespec Ctime{};
  std::vector<DosNamedEntry> Entries;
  std::unordered_map<std::string, size_t> ByDosName, ByHostName, ByUpperHostName;
};

constexpr size_t CachedFolders = 8;
constexpr int64_t SettledNs = 100'000'000;  // well beyond the file system clock's tick
std::vector<std::shared_ptr<FolderNames>> Cache;
size_t NextSlot = 0;

int ReadNames(const std::string& hostDir, std::vector<std::string>& names) {
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return errno;
  errno = 0;
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    names.emplace_back(d->d_name);
  }
  int err = errno;
  closedir(dir);
  return err;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::shared_ptr<FolderNames> Folder(const std::string& hostDir, int& err) {
  err = 0;
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0) {
    err = errno;
    return nullptr;
  }
  for (const auto& f : Cache)
    if (f->HostDir == hostDir && f->Dev == st.st_dev && f->Ino == st.st_ino && SameTime(f->Ctime, st.st_ctim))
      return f;
  auto f = std::make_shared<FolderNames>();
  std::vector<std::string> names;
  if ((err = ReadNames(hostDir, names)) != 0) return nullptr;
  f->HostDir = hostDir;
  f->Dev = st.st_dev;
  f->Ino = st.st_ino;
  f->Ctime = st.st_ctim;
  f->Entries = AssignDosNames(std::move(names));
  for (size_t i = 0; i < f->Entries.size(); ++i) {
    f->ByDosName.emplace(f->Entries[i].DosName, i);
    f->ByHostName.emplace(f->Entries[i].HostName, i);
    f->ByUpperHostName.emplace(DosUpper(f->Entries[i].HostName), i);  // the first in byte order stays
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = (int64_t(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000 + (now.tv_nsec - st.st_ctim.tv_nsec);
  if (age > SettledNs) {
    if (Cache.size() < CachedFolders) {
      Cache.push_back(f);
    } else {
      Cache[NextSlot] = f;
      NextSlot = (NextSlot + 1) % CachedFolders;
    }
  }
  return f;
}

const DosNamedEntry* Lookup(const std::unordered_map<std::string, size_t>& index, const FolderNames& f,
                            const std::string& key) {
  auto it = index.find(key);
  return it == index.end() ? nullptr : &f.Entries[it->second];
}

}  // namespace

int ListDosFolder(const std::string& hostDir, std::vector<DosNamedEntry>& out) {
  out.clear();
  int err = 0;
  auto f = Folder(hostDir, err);
  if (f) out = f->Entries;
  return err;
}

void ForgetDosNames() { Cache.clear(); }

bool FindDosEntry(const std::string& hostDir, const std::string& component, DosNamedEntry& found) {
  if (component.empty()) return false;
  std::string upper = DosUpper(component);
  // An upper-case host name that is a valid 8.3 name always keeps its plain form.
  if (IsDos83Name(upper) && Exists(JoinHost(hostDir, upper))) {
    found = {upper, upper};
    return true;
  }
  int err = 0;
  auto f = Folder(hostDir, err);
  if (!f) return false;
  const DosNamedEntry* e = Lookup(f->ByDosName, *f, upper);
  if (!e && !HasDosWildcard(component)) e = Lookup(f->ByHostName, *f, component);
  if (!e && !HasDosWildcard(component)) e = Lookup(f->ByUpperHostName, *f, upper);
  if (e) found = *e;
  return e != nullptr;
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
  int err = 0;
  auto f = Folder(hostDir, err);
  const DosNamedEntry* e = f ? Lookup(f->ByHostName, *f, hostName) : nullptr;
  return e ? e->DosName : upper;
}
