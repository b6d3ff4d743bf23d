#include "common/file_args.h"

#include "platform/host/dos_attr.h"
#include "platform/host/dos_find.h"

std::string DosFolderPart(const std::string& dosPath) {
  // The separator stays with the folder: "C:\WORK\A.C" gives "C:\WORK\" and "A:X" gives "A:".
  size_t cut = dosPath.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1);
}

std::string DosNamePart(const std::string& dosPath) {
  size_t cut = dosPath.find_last_of("\\/:");
  return cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
}

int ExpandFileSpec(const std::string& dosSpec, std::vector<DosFileMatch>& matches) {
  // A name given whole is taken even when hidden (a dot-file): only a pattern leaves hidden
  // files out, as DOS's find does.
  const bool pattern = DosNamePart(dosSpec).find_first_of("*?") != std::string::npos;
  DosSearchRec rec;
  uint16_t result = DosFindFirst(dosSpec, pattern ? 0 : DosAttrHidden, rec);
  if (result != 0) return result == 18 ? 2 : result;
  std::string folder = DosFolderPart(dosSpec);
  int found = 0;
  for (; result == 0; result = DosFindNext(rec)) {
    if (rec.Attr & 0x18) continue;  // a folder or volume label is never a file argument
    DosFileMatch m;
    m.Name = rec.Name;
    m.DosPath = folder + m.Name;
    // The entry the search found, not the name looked up again: one folder's walk needs no
    // further look per file.
    m.HostPath = rec.HostPath;
    m.Attr = rec.Attr;
    m.DateTime = static_cast<uint32_t>(rec.Date) << 16 | rec.Time;
    m.Size = rec.Size;
    matches.push_back(std::move(m));
    ++found;
  }
  return found ? 0 : 2;
}
