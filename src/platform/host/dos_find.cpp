// Find first / find next. The folder's names are read once, at find first, into the search
// record's private state; find next walks that snapshot as a DOS search walks the directory,
// looking at each entry (attributes, size, date) only when it gets there, so the first
// matches of a huge folder come at once.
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
    uint64_t Size;
    std::string HostPath;
  };
  std::vector<Found> Ahead;  // "." and "..", or the one entry a name without wildcards found
  size_t NextAhead = 0;
  std::shared_ptr<DosFolderSnapshot> Folder;  // walked for a pattern
  std::string HostDir, Pattern;
  uint8_t Attr = 0;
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
  rec.Size = f.Size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(f.Size);
  rec.HostSize = f.Size;
  std::memset(rec.Name, 0, sizeof rec.Name);
  std::strncpy(rec.Name, f.Name.c_str(), sizeof rec.Name - 1);
  rec.HostPath = f.HostPath;
}

DosFindState::Found Describe(const struct stat& st, const std::string& dosName, uint8_t attr, std::string hostPath) {
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  return {dosName, attr, DosTimeFromHost(st.st_mtime), size, std::move(hostPath)};
}

// The stat of an entry (of a link's target, else of the link); false when it is gone.
bool StatEntry(const std::string& hostPath, struct stat& st) {
  return stat(hostPath.c_str(), &st) == 0 || lstat(hostPath.c_str(), &st) == 0;
}

DosFindState::Found Describe(const std::string& hostPath, const std::string& dosName, uint8_t attr) {
  struct stat st {};
  StatEntry(hostPath, st);
  return Describe(st, dosName, attr, hostPath);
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
  if (folder.size() > 1 && folder.back() != ':' && !(folder.size() == 3 && folder[1] == ':')) folder.pop_back();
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
          state->Ahead.push_back(Describe(dots[1] ? parent : dir.HostPath, dots, DosAttrDirectory));
    }
    DosNamedEntry named;
    // A name without wildcards is a lookup, which also knows host names.
    if (!HasDosWildcard(pattern) && FindDosEntry(dir.HostPath, pattern, named)) {
      std::string host = JoinHost(dir.HostPath, named.HostName);
      uint8_t a = HostDosAttrOf(host, named.HostName);
      if (AttrAllowed(a, attr)) state->Ahead.push_back(Describe(host, named.DosName, a));
    } else {
      int e = 0;
      state->Folder = SnapshotDosFolder(dir.HostPath, e);
      if (!state->Folder) return DosErrorFromErrno(e);
      state->HostDir = dir.HostPath;
      state->Pattern = pattern;
      state->Attr = attr;
    }
  }
  rec.State = state;
  if (DosFindNext(rec) == DosOk) return DosOk;
  rec.State.reset();
  return DosErrFileNotFound;
}

uint16_t DosFindNext(DosSearchRec& rec) {
  if (!rec.State) return DosErrNoMoreFiles;
  DosFindState& s = *rec.State;
  if (s.NextAhead < s.Ahead.size()) {
    Fill(rec, s.Ahead[s.NextAhead++]);
    return DosOk;
  }
  DosNamedEntry entry;
  while (s.Folder && DosFolderEntryAt(*s.Folder, s.Next++, entry)) {
    if (!DosNameMatches(s.Pattern, entry.DosName)) continue;
    std::string host = JoinHost(s.HostDir, entry.HostName);
    struct stat st;
    if (!StatEntry(host, st)) continue;  // gone since the search began
    uint8_t a = HostDosAttrOf(host, entry.HostName, st);
    if (!AttrAllowed(a, s.Attr)) continue;
    Fill(rec, Describe(st, entry.DosName, a, std::move(host)));
    return DosOk;
  }
  s.Folder.reset();
  return DosErrNoMoreFiles;
}
