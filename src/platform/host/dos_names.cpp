// Short names. An alias keeps the first usable characters of the host name and its
// extension, with "~N" numbered in host-name byte order, so the same folder gives the same
// aliases on every machine whatever order the host lists it in.
#include "platform/host/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string_view>
#include <unordered_set>

#include "platform/host/safe_write.h"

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

bool IsDosDeviceName(const std::string& name) {
  static constexpr const char* Devices[] = {"NUL", "CON", "AUX", "PRN"};
  std::string base = DosUpper(name.substr(0, name.find('.')));
  for (const char* device : Devices)
    if (base == device) return true;
  bool numbered = base.size() == 4 && base[3] >= '1' && base[3] <= '9';
  return numbered && (base.compare(0, 3, "LPT") == 0 || base.compare(0, 3, "COM") == 0);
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

// A folder's names, kept between calls while the folder's change time shows it unchanged (no
// program can set it back, unlike the modification time). A listing read while that time was
// recent is not trusted (a change in the same clock tick would not show) until this process
// changes the folder itself and updates the listing in place; such a listing is read again
// once its last change has settled, in case another program changed the folder in that tick.
//
// DOS names are worked out lazily in host-name byte order, the order that fixes the alias
// numbers: the plain 8.3 names of the whole folder are known from the start (they are taken
// before any alias), and the aliases of the first entries need only the entries before them.
struct Slot {
  std::string Host, Dos;    // Dos empty until worked out
  uint32_t UpperCount = 0;  // for the holder of an upper-case form: host names that have it
};

// The upper-case form of a host name, hashed and compared without being made.
size_t UpperHash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ Upper(c)) * 1099511628211ull;
  return size_t(h);
}

bool SameUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Slots by the upper-case form of their host names: open addressing over slot numbers, so
// that a folder of 100,000 names costs a few bytes per name here.
class UpperIndex {
 public:
  void Clear(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size *= 2;
    table_.assign(size, Empty);
    used_ = live_ = 0;
  }
  int64_t Find(std::string_view text, const std::deque<Slot>& slots) const {
    if (table_.empty()) return -1;
    size_t mask = table_.size() - 1;
    for (size_t i = UpperHash(text) & mask;; i = (i + 1) & mask) {
      uint32_t slot = table_[i];
      if (slot == Empty) return -1;
      if (slot != Gone && SameUpper(text, slots[slot].Host)) return slot;
    }
  }
  // The slot's form must not be in the index yet.
  void Insert(uint32_t slot, const std::deque<Slot>& slots) {
    if ((used_ + 1) * 2 > table_.size()) Rehash(slots);
    size_t mask = table_.size() - 1;
    size_t i = UpperHash(slots[slot].Host) & mask;
    while (table_[i] != Empty && table_[i] != Gone) i = (i + 1) & mask;
    if (table_[i] == Empty) ++used_;
    table_[i] = slot;
    ++live_;
  }
  void Erase(uint32_t slot, const std::deque<Slot>& slots) {
    size_t mask = table_.size() - 1;
    for (size_t i = UpperHash(slots[slot].Host) & mask; table_[i] != Empty; i = (i + 1) & mask)
      if (table_[i] == slot) {
        table_[i] = Gone;
        --live_;
        return;
      }
  }

 private:
  static constexpr uint32_t Empty = UINT32_MAX, Gone = UINT32_MAX - 1;
  void Rehash(const std::deque<Slot>& slots) {
    std::vector<uint32_t> old;
    old.swap(table_);
    Clear(live_ + 1);
    for (uint32_t slot : old)
      if (slot != Empty && slot != Gone) Insert(slot, slots);
  }
  std::vector<uint32_t> table_;
  size_t used_ = 0, live_ = 0;  // used counts the removed places too: they lengthen searches
};

struct FolderNames {
  std::string HostDir;
  dev_t Dev = 0;
  ino_t Ino = 0;
  timespec Ctime{};
  bool Verified = false;  // read when its change time had settled
  bool OwnEdits = false;  // changed in place by this process since
  // Changed by this process since its change time was last seen: the next look at the folder
  // takes the time it shows as that of these edits, while they are recent.
  bool CtimePending = false;
  timespec EditedAt{};  // when the last of them was made
  // When a look last found the listing standing for the folder: an edit or, while this
  // process is editing the folder, a lookup that follows within LookAgainNs needs no look of
  // its own.
  timespec LookedAt{};
  std::deque<Slot> Slots;
  std::vector<uint32_t> FreeSlots;
  std::vector<uint32_t> Order;  // live slots in host-name byte order
  // Every upper-case form with its holder, the byte-smallest host name that has it (an 8.3
  // form is the holder's plain name).
  UpperIndex ByUpper;
  size_t Assigned = 0;  // Order[0, Assigned) have their DOS names
  std::unordered_map<std::string, uint32_t> Aliases;
  std::unordered_map<std::string, int> NextNumber;  // per alias parts, where numbering resumes
};

constexpr size_t CachedFolders = 8;
constexpr int64_t SettledNs = 100'000'000;  // well beyond the file system clock's tick
constexpr int64_t LookAgainNs = 10'000'000;
std::mutex Lock;  // guards the kept listings: every call below holds it
std::vector<std::shared_ptr<FolderNames>> Cache;
size_t NextSlot = 0;

int ReadNames(const std::string& hostDir, std::deque<Slot>& names) {
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return errno;
  errno = 0;
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    // A temporary file that a killed writer left goes at the first look at its folder.
    if (IsLeftoverTemp(d->d_name)) {
      if (unlinkat(dirfd(dir), d->d_name, 0) == 0) continue;
      errno = 0;  // not ours to remove: listed as any other file
    }
    names.push_back({d->d_name, {}});
  }
  int err = errno;
  closedir(dir);
  return err;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Settled(const timespec& t) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (int64_t(now.tv_sec) - t.tv_sec) * 1'000'000'000 + (now.tv_nsec - t.tv_nsec) > SettledNs;
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether the listing still stands for the folder as st shows it. After this process's own
// edits the folder's change time is learnt here, at the next look, instead of by a look of
// their own; a foreign change in that short while is caught when the listing is read again
// once the folder has settled, as one within a tick of the clock always was.
bool SameFolder(FolderNames& f, const struct stat& st) {
  if (f.Dev != st.st_dev || f.Ino != st.st_ino) return false;
  if (f.CtimePending) {
    if (Settled(f.EditedAt) || Earlier(st.st_ctim, f.Ctime)) return false;
    f.Ctime = st.st_ctim;
    f.CtimePending = false;
  }
  return SameTime(f.Ctime, st.st_ctim);
}

void Confirm(FolderNames& f) { f.LookedAt = Now(); }

bool LookedRecently(const FolderNames& f) {
  timespec now = Now();
  return (int64_t(now.tv_sec) - f.LookedAt.tv_sec) * 1'000'000'000 + (now.tv_nsec - f.LookedAt.tv_nsec) < LookAgainNs;
}

// A folder this process is filling: its listing is its own edits, looked at again every
// LookAgainNs (which finds the folder itself replaced) and read again once they pause.
bool EditingNow(const FolderNames& f) { return f.CtimePending && !Settled(f.EditedAt) && LookedRecently(f); }

void BuildUpper(FolderNames& f) {
  f.ByUpper.Clear(f.Order.size());
  for (uint32_t slot : f.Order) {
    // In byte order: the first name with a form holds it.
    int64_t holder = f.ByUpper.Find(f.Slots[slot].Host, f.Slots);
    if (holder < 0) {
      f.ByUpper.Insert(slot, f.Slots);
      f.Slots[slot].UpperCount = 1;
    } else {
      ++f.Slots[size_t(holder)].UpperCount;
    }
  }
}

// The holder of an upper-case form, or -1.
int64_t HolderOf(const FolderNames& f, std::string_view upper) { return f.ByUpper.Find(upper, f.Slots); }

// Whether a DOS name is taken by a plain name (an upper-case form that is itself 8.3).
bool PlainTaken(const FolderNames& f, const std::string& dosName) { return HolderOf(f, dosName) >= 0; }

void ResetAliases(FolderNames& f) {
  for (size_t i = 0; i < f.Assigned; ++i) f.Slots[f.Order[i]].Dos.clear();
  f.Assigned = 0;
  f.Aliases.clear();
  f.NextNumber.clear();
}

bool IsPlainSlot(const FolderNames& f, uint32_t slot, const std::string& upper) {
  if (!IsDos83Name(upper)) return false;
  return HolderOf(f, upper) == int64_t(slot);
}

// Works out the DOS names of Order[Assigned, end), as AssignDosNames does for a whole folder.
void AssignUpTo(FolderNames& f, size_t end) {
  for (; f.Assigned < end && f.Assigned < f.Order.size(); ++f.Assigned) {
    uint32_t slot = f.Order[f.Assigned];
    Slot& s = f.Slots[slot];
    std::string upper = DosUpper(s.Host);
    if (IsPlainSlot(f, slot, upper)) {
      s.Dos = std::move(upper);
      continue;
    }
    AliasParts parts = AliasPartsOf(s.Host);
    int& n = f.NextNumber.try_emplace(parts.Head + "." + parts.Ext, 1).first->second;
    for (;; ++n) {
      std::string alias = AliasFor(parts, n);
      if (PlainTaken(f, alias) || f.Aliases.count(alias)) continue;
      f.Aliases.emplace(alias, slot);
      s.Dos = std::move(alias);
      ++n;
      break;
    }
  }
}

size_t PositionOf(const FolderNames& f, const std::string& hostName) {
  auto it = std::lower_bound(f.Order.begin(), f.Order.end(), hostName,
                             [&](uint32_t slot, const std::string& name) { return f.Slots[slot].Host < name; });
  return size_t(it - f.Order.begin());
}

bool HasAt(const FolderNames& f, size_t pos, const std::string& hostName) {
  return pos < f.Order.size() && f.Slots[f.Order[pos]].Host == hostName;
}

std::string DosNameAt(FolderNames& f, size_t pos) {
  uint32_t slot = f.Order[pos];
  if (pos < f.Assigned) return f.Slots[slot].Dos;
  std::string upper = DosUpper(f.Slots[slot].Host);
  if (IsPlainSlot(f, slot, upper)) return upper;
  AssignUpTo(f, pos + 1);
  return f.Slots[slot].Dos;
}

// A name added by this process: the names that would come out differently after it are
// worked out again (only the aliases after it can change).
void AddName(FolderNames& f, const std::string& name) {
  size_t pos = PositionOf(f, name);
  if (HasAt(f, pos, name)) return;
  uint32_t slot;
  if (!f.FreeSlots.empty()) {
    slot = f.FreeSlots.back();
    f.FreeSlots.pop_back();
  } else {
    slot = uint32_t(f.Slots.size());
    f.Slots.emplace_back();
  }
  f.Slots[slot] = {name, {}};
  f.Order.insert(f.Order.begin() + long(pos), slot);
  bool inAssigned = pos < f.Assigned;
  if (inAssigned) ++f.Assigned;
  std::string upper = DosUpper(name);
  bool plain = false, reset = false;
  int64_t found = f.ByUpper.Find(upper, f.Slots);
  if (found < 0) {
    f.ByUpper.Insert(slot, f.Slots);
    f.Slots[slot].UpperCount = 1;
    // A new plain name takes its form from an alias that had it.
    plain = IsDos83Name(upper);
    reset = plain && f.Aliases.count(upper) != 0;
  } else {
    uint32_t holder = uint32_t(found);
    uint32_t count = f.Slots[holder].UpperCount + 1;
    f.Slots[holder].UpperCount = count;
    if (name < f.Slots[holder].Host) {
      f.ByUpper.Erase(holder, f.Slots);  // a plain former holder needs an alias now
      f.ByUpper.Insert(slot, f.Slots);
      f.Slots[slot].UpperCount = count;
      reset = IsDos83Name(upper);
    }
  }
  if (reset || (!plain && inAssigned)) {
    ResetAliases(f);
  } else if (inAssigned) {
    f.Slots[slot].Dos = upper;
  }
}

void RemoveName(FolderNames& f, const std::string& name) {
  size_t pos = PositionOf(f, name);
  if (!HasAt(f, pos, name)) return;
  uint32_t slot = f.Order[pos];
  f.Order.erase(f.Order.begin() + long(pos));
  bool inAssigned = pos < f.Assigned;
  if (inAssigned) --f.Assigned;
  std::string upper = DosUpper(name);
  bool plain = IsDos83Name(upper), reset = false;
  uint32_t holder = uint32_t(f.ByUpper.Find(upper, f.Slots));
  if (holder == slot) {
    if (f.Slots[slot].UpperCount > 1) {
      BuildUpper(f);  // a case variant takes the form
      reset = plain;
    } else {
      f.ByUpper.Erase(slot, f.Slots);
      // Only a name with "~" can be an alias another name gave way to.
      reset = plain && upper.find('~') != std::string::npos;
    }
    if (!plain) reset = inAssigned;
  } else {
    --f.Slots[holder].UpperCount;
    reset = inAssigned;
  }
  if (reset) ResetAliases(f);
  f.Slots[slot] = {};
  f.FreeSlots.push_back(slot);
}

std::shared_ptr<FolderNames> ReadFolder(const std::string& hostDir, const struct stat& st, int& err) {
  auto f = std::make_shared<FolderNames>();
  if ((err = ReadNames(hostDir, f->Slots)) != 0) return nullptr;
  f->HostDir = hostDir;
  f->Dev = st.st_dev;
  f->Ino = st.st_ino;
  f->Ctime = st.st_ctim;
  f->Verified = Settled(st.st_ctim);
  Confirm(*f);
  f->Order.resize(f->Slots.size());
  for (size_t i = 0; i < f->Order.size(); ++i) f->Order[i] = uint32_t(i);
  std::sort(f->Order.begin(), f->Order.end(),
            [&](uint32_t a, uint32_t b) { return f->Slots[a].Host < f->Slots[b].Host; });
  BuildUpper(*f);
  return f;
}

std::shared_ptr<FolderNames>* Cached(const std::string& hostDir) {
  for (auto& f : Cache)
    if (f->HostDir == hostDir) return &f;
  return nullptr;
}

// The kept listing of a folder while it still stands for the folder (st: the folder now).
std::shared_ptr<FolderNames> KeptListing(const std::string& hostDir, const struct stat& st) {
  std::shared_ptr<FolderNames>* kept = Cached(hostDir);
  if (!kept) return nullptr;
  FolderNames& f = **kept;
  if (!SameFolder(f, st) || !(f.Verified || (f.OwnEdits && !Settled(f.Ctime)))) return nullptr;
  Confirm(f);
  return *kept;
}

// The folder's listing, kept or read now; st is the folder as just looked at, if it was.
std::shared_ptr<FolderNames> Folder(const std::string& hostDir, int& err, const struct stat* known = nullptr) {
  err = 0;
  struct stat st;
  if (known) {
    st = *known;
  } else if (stat(hostDir.c_str(), &st) != 0) {
    err = errno;
    return nullptr;
  }
  if (auto f = KeptListing(hostDir, st)) return f;
  std::shared_ptr<FolderNames>* kept = Cached(hostDir);
  auto f = ReadFolder(hostDir, st, err);
  if (!f) return nullptr;
  if (kept) {
    *kept = f;
  } else if (Cache.size() < CachedFolders) {
    Cache.push_back(f);
  } else {
    Cache[NextSlot] = f;
    NextSlot = (NextSlot + 1) % CachedFolders;
  }
  return f;
}

// The entry a DOS name component stands for: its position, or the end.
size_t FindPosition(FolderNames& f, const std::string& component, const std::string& upper) {
  int64_t holder = HolderOf(f, upper);
  if (IsDos83Name(upper) && holder >= 0) return PositionOf(f, f.Slots[size_t(holder)].Host);
  // Every alias has a "~": any other name is no alias, and needs none worked out.
  if (upper.find('~') != std::string::npos) {
    for (;;) {
      auto alias = f.Aliases.find(upper);
      if (alias != f.Aliases.end()) return PositionOf(f, f.Slots[alias->second].Host);
      if (f.Assigned >= f.Order.size()) break;
      AssignUpTo(f, f.Assigned + 1);
    }
  }
  if (HasDosWildcard(component)) return f.Order.size();
  size_t pos = PositionOf(f, component);
  if (HasAt(f, pos, component)) return pos;
  return holder < 0 ? f.Order.size() : PositionOf(f, f.Slots[size_t(holder)].Host);
}

}  // namespace

struct DosFolderSnapshot {
  std::shared_ptr<FolderNames> Names;
};

int ListDosFolder(const std::string& hostDir, std::vector<DosNamedEntry>& out) {
  out.clear();
  std::lock_guard<std::mutex> guard(Lock);
  int err = 0;
  auto f = Folder(hostDir, err);
  if (!f) return err;
  AssignUpTo(*f, f->Order.size());
  out.reserve(f->Order.size());
  for (uint32_t slot : f->Order) out.push_back({f->Slots[slot].Host, f->Slots[slot].Dos});
  return 0;
}

void ForgetDosNames() {
  std::lock_guard<std::mutex> guard(Lock);
  Cache.clear();
}

std::shared_ptr<DosFolderSnapshot> SnapshotDosFolder(const std::string& hostDir, int& err) {
  std::lock_guard<std::mutex> guard(Lock);
  auto f = Folder(hostDir, err);
  if (!f) return nullptr;
  auto snapshot = std::make_shared<DosFolderSnapshot>();
  snapshot->Names = std::move(f);
  return snapshot;
}

bool DosFolderEntryAt(DosFolderSnapshot& snapshot, size_t index, DosNamedEntry& out) {
  std::lock_guard<std::mutex> guard(Lock);
  FolderNames& f = *snapshot.Names;
  if (index >= f.Order.size()) return false;
  out.HostName = f.Slots[f.Order[index]].Host;
  out.DosName = DosNameAt(f, index);
  return true;
}

void BeginDosNamesEdit(DosNamesEdit& edit, const std::string& hostDir) {
  edit.Lock = std::unique_lock<std::mutex>(Lock);
  edit.HostDir = hostDir;
  std::shared_ptr<FolderNames>* kept = Cached(hostDir);
  edit.Current = false;
  if (!kept) return;
  FolderNames& f = **kept;
  // A look that found the listing standing a moment ago answers for it.
  edit.Current = LookedRecently(f);
  if (edit.Current) return;
  struct stat st;
  edit.Current = stat(hostDir.c_str(), &st) == 0 && SameFolder(f, st);
  if (edit.Current) Confirm(f);
}

void EndDosNamesEdit(DosNamesEdit& edit, const std::string& removed, const std::string& added) {
  if (!edit.Lock.owns_lock()) return;
  std::shared_ptr<FolderNames>* kept = Cached(edit.HostDir);
  if (kept) {
    // A listing a search still walks stays as it was: the search gets the folder as it was
    // at its start, and the next lookup reads the folder again.
    bool named = !removed.empty() || !added.empty();
    if (!edit.Current || (named && kept->use_count() > 1)) {
      *kept = Cache.back();
      Cache.pop_back();
      NextSlot = 0;
    } else {
      // The host call may have changed the folder even without a name (a file replaced):
      // its change time is learnt at the next look.
      FolderNames& f = **kept;
      if (!removed.empty()) RemoveName(f, removed);
      if (!added.empty()) AddName(f, added);
      f.CtimePending = true;
      f.EditedAt = Now();
      f.Verified = false;
      f.OwnEdits = true;
    }
  }
  edit.Lock.unlock();
}

bool FindDosEntry(const std::string& hostDir, const std::string& component, DosNamedEntry& found,
                  const struct stat* folderNow, DosEntrySeen* seen) {
  if (seen) seen->HostName.clear();
  if (component.empty()) return false;
  std::string upper = DosUpper(component);
  // An upper-case host name that is a valid 8.3 name always keeps its plain form. It is
  // looked for itself, not in a kept listing: a folder's change time may tick too coarsely
  // (whole seconds on some file systems) to show that someone else made it since.
  auto lookAtItself = [&] {
    struct stat entry {};
    bool there = lstat(JoinHost(hostDir, upper).c_str(), &entry) == 0;
    if (seen && (there || errno == ENOENT)) {
      seen->HostName = upper;
      seen->There = there;
      seen->Entry = entry;
    }
    if (there) found = {upper, upper};
    return there;
  };
  const bool plain83 = IsDos83Name(upper);
  const bool listingAnswers = plain83 && seen && seen->ListingAnswers;
  if (plain83 && !listingAnswers && lookAtItself()) return true;
  std::unique_lock<std::mutex> guard(Lock);
  // A kept listing that still stands answers with one look at the folder, a name that is
  // not there included.
  struct stat st;
  if (folderNow) st = *folderNow;
  std::shared_ptr<FolderNames>* kept = Cached(hostDir);
  std::shared_ptr<FolderNames> f = !folderNow && kept && EditingNow(**kept) ? *kept : nullptr;
  bool looked = f || folderNow || (kept && stat(hostDir.c_str(), &st) == 0);
  if (!f && looked) f = KeptListing(hostDir, st);
  int err = 0;
  if (!f) f = Folder(hostDir, err, looked ? &st : nullptr);
  if (!f) return false;
  size_t pos = FindPosition(*f, component, upper);
  if (pos >= f->Order.size()) {
    if (listingAnswers) {  // not there, by the listing
      seen->HostName = upper;
      seen->There = false;
    }
    return false;
  }
  found = {f->Slots[f->Order[pos]].Host, DosNameAt(*f, pos)};
  if (listingAnswers && found.HostName == upper) {
    guard.unlock();
    if (!lookAtItself()) found = {upper, upper};  // gone since: the name stays the plain one
  }
  return true;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string DosNameOfHost(const std::string& hostDir, const std::string& hostName) {
  std::string upper = DosUpper(hostName);
  if (upper == hostName && IsDos83Name(upper)) return upper;
  std::lock_guard<std::mutex> guard(Lock);
  int err = 0;
  auto f = Folder(hostDir, err);
  if (!f) return upper;
  size_t pos = PositionOf(*f, hostName);
  return HasAt(*f, pos, hostName) ? DosNameAt(*f, pos) : upper;
}
