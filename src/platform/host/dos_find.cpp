// Find first / find next. The folder is read once, at find first, into the search record's
// private state; find next walks that snapshot, as a DOS search walks the directory.
#include "platform/host/dos_find.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/dos_attr.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_resolve.h"
#include "platform/host/dos_time.h"

struct DosFindState {
  struct Found {
    std::string Name;
    uint8_t Attr;
    uint32_t Stamp;
    uint32_t Size;
  };
  std::vector<Found> Entries;
  size_t Next = 0;
};

namespace {

// The blank-padded 11-character FCB form of a name or pattern: "*" fills the rest of its
// part with "?"; a part is cut at its length, as DOS cuts it.
std::string FcbForm(const std::string& text) {
  std::string upper = DosUpper(text);
  std::string base = upper, ext;
  // "." and ".." are names of their own, not an empty name with an extension.
  if (upper != "." && upper != "..") {
    size_t dot = upper.find('.');
    if (dot != std::string::npos) {
      base = upper.substr(0, dot);
      ext = upper.substr(dot + 1);
    }
  }
  auto part = [](const std::string& s, size_t width) {
    std::string out;
    for (char c : s) {
      if (out.size() >= width) break;
      if (c == '*') {
        out.append(width - out.size(), '?');
        break;
      }
      out += c;
    }
    out.resize(width, ' ');
    return out;
  };
  return part(base, 8) + part(ext, 3);
}

void Fill(DosSearchRec& rec, const DosFindState::Found& f) {
  rec.Attr = f.Attr;
  rec.Time = uint16_t(f.Stamp);
  rec.Date = uint16_t(f.Stamp >> 16);
  rec.Size = f.Size;
  std::memset(rec.Name, 0, sizeof rec.Name);
  std::strncpy(rec.Name, f.Name.c_str(), sizeof rec.Name - 1);
}

DosFindState::Found Describe(const std::string& hostPath, const std::string& dosName, uint8_t attr) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) lstat(hostPath.c_str(), &st);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  return {dosName, attr, DosTimeFromHost(st.st_mtime), size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size)};
}

// DOS lists an entry when it has no hidden, system or directory bit the search did not ask for.
bool AttrAllowed(uint8_t entry, uint8_t asked) {
  return (entry & (DosAttrHidden | DosAttrSystem | DosAttrDirectory) & ~asked) == 0;
}

}  // namespace

bool DosNameMatches(const std::string& pattern, const std::string& name) {
  std::string p = FcbForm(pattern), n = FcbForm(name);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

uint16_t DosFindFirst(const std::string& spec, uint8_t attr, DosSearchRec& rec) {
  rec.State.reset();
  size_t cut = spec.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : spec.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? spec : spec.substr(cut + 1);
  if (pattern.empty()) return DosErrPathNotFound;
  // The folder part keeps its backslash so that "\" and "C:\" name the root.
  if (folder.size() > 1 && folder.back() != ':' && !(folder.size() == 3 && folder[1] == ':'))
    folder.pop_back();
  DosResolved dir;
  uint16_t err = DosResolvePath(folder.empty() ? "." : folder, dir, true);
  if (err == DosErrFileNotFound) err = DosErrPathNotFound;
  if (err != DosOk) return err;
  if (spec.size() > 79) return DosErrPathNotFound;
  struct stat st;
  if (stat(dir.HostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosErrPathNotFound;

  auto state = std::make_shared<DosFindState>();
  // Only the volume label asked for: there is none.
  if (attr != DosAttrVolume) {
    if (!dir.IsRoot && (attr & DosAttrDirectory)) {
      std::string parent = dir.HostPath.substr(0, dir.HostPath.find_last_of('/'));
      if (parent.empty()) parent = "/";
      for (const char* dots : {".", ".."})
        if (DosNameMatches(pattern, dots))
          state->Entries.push_back(Describe(dots[1] ? parent : dir.HostPath, dots, DosAttrDirectory));
    }
    std::vector<DosNamedEntry> entries;
    DosNamedEntry named;
    // A name without wildcards is a lookup, which also knows host names.
    bool lookedUp = !HasDosWildcard(pattern) && FindDosEntry(dir.HostPath, pattern, named);
    if (lookedUp) {
      entries.push_back(named);
    } else {
      int e = ListDosFolder(dir.HostPath, entries);
      if (e != 0) return DosErrorFromErrno(e);
    }
    for (const DosNamedEntry& entry : entries) {
      if (!lookedUp && !DosNameMatches(pattern, entry.DosName)) continue;
      std::string host = JoinHost(dir.HostPath, entry.HostName);
      uint8_t a = HostDosAttrOf(host, entry.HostName);
      if (AttrAllowed(a, attr)) state->Entries.push_back(Describe(host, entry.DosName, a));
    }
  }
  if (state->Entries.empty()) return DosErrFileNotFound;
  rec.State = state;
  return DosFindNext(rec) == DosOk ? DosOk : DosErrFileNotFound;
}

uint16_t DosFindNext(DosSearchRec& rec) {
  if (!rec.State || rec.State->Next >= rec.State->Entries.size()) return DosErrNoMoreFiles;
  Fill(rec, rec.State->Entries[rec.State->Next++]);
  return DosOk;
}
