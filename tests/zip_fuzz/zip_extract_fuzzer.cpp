// Fuzz target of PKUNZIP's extraction path: any bytes as the archive; its directory is read,
// every member's name is checked and turned into a host name and a terminal text, and every
// member is extracted into a scratch folder as PKUNZIP does. Aborts when a member comes out
// larger than it declares, a failed member leaves a file, a shown name carries a control byte,
// or a name leaves the folder.
#include <dirent.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/member_path.h"
#include "zip/zip_extract.h"
#include "zip/zip_text.h"

namespace {

std::string Scratch;
int ArchiveFd = -1;  // the input as a file: the reader's pread and read-ahead take part

void EmptyScratch() {
  DIR* dir = opendir(Scratch.c_str());
  if (dir == nullptr) std::abort();
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != ".." && unlink((Scratch + "/" + name).c_str()) != 0) std::abort();
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One processor: the extraction then runs on the calling thread, as with taskset -c 0.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  // In the run's own folder (the run script's work folder), which the next run removes even
  // when this one ended by a crash.
  char pattern[] = "scratch-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  Scratch = pattern;
  ArchiveFd = memfd_create("fuzz.zip", MFD_CLOEXEC);
  if (ArchiveFd < 0) std::abort();
  std::atexit([] {
    EmptyScratch();
    rmdir(Scratch.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZipReader reader;
  if (ftruncate(ArchiveFd, 0) != 0 || (size > 0 && pwrite(ArchiveFd, data, size, 0) != static_cast<ssize_t>(size)))
    std::abort();
  reader.Input = FileInput(ArchiveFd, size);
  std::string problem;
  if (ReadZipLayout(reader.Input, reader.Layout, problem) != ZipLayoutStatus::Ok) return 0;
  const ZipLayout& layout = reader.Layout;
  if (layout.DirectoryStart > size || layout.Shift > layout.DirectoryStart) std::abort();

  std::vector<ExtractTask> tasks;
  std::vector<std::string> seen;
  for (uint32_t i = 0; i < layout.Entries.size() && tasks.size() < 64; ++i) {
    const ZipEntry& entry = layout.Entries[i];
    if (static_cast<uint64_t>(entry.NameOffset) + entry.NameLength > layout.Names.size()) std::abort();
    uint64_t hostOffset = 0, hostLength = 0;
    EntryHostNameSpan(layout, entry, hostOffset, hostLength);
    if (hostOffset + hostLength > layout.Names.size()) std::abort();
    // As PKUNZIP plans it: the host name (the Unicode Path field's, perhaps) is what is written.
    const std::string name = EntryHostName(layout, entry);
    for (char c : ShownText(name, true)) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    const bool isFolder = !name.empty() && name.back() == '/';
    // With folders kept, no part of the plan may climb out, name the target or hide a NUL.
    std::string relative;
    if (PlanMemberTarget(name, isFolder, true, relative, problem)) {
      if (relative.find('\0') != std::string::npos) std::abort();
      size_t start = 0;
      for (;;) {
        size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") std::abort();
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    if (!PlanMemberTarget(name, isFolder, false, relative, problem) || relative.empty()) continue;
    const std::string host = relative;
    if (host.find('/') != std::string::npos || host == "." || host == ".." || host.find('\0') != std::string::npos) {
      std::abort();
    }
    // Declared sizes past 1 MB only cost time here; the reader's limit is the same either way.
    if (entry.Size > (1u << 20)) continue;
    bool duplicate = false;
    for (const std::string& s : seen) duplicate = duplicate || s == host;
    if (duplicate) continue;
    seen.push_back(host);
    bool fromArchive = false;
    ExtractTask task;
    task.Entry = i;
    task.Name = host;
    task.Mode = MemberMode(entry, fromArchive) | 0600;  // the scratch folder stays removable
    tasks.push_back(task);
  }
  std::vector<TaskResult> results = ExtractToFiles(reader, Scratch, tasks);
  for (size_t t = 0; t < tasks.size(); ++t) {
    struct stat st;
    bool there = lstat((Scratch + "/" + tasks[t].Name).c_str(), &st) == 0;
    if (results[t].Ok != there) {
      fprintf(stderr, "task %zu name [%s] ok %d there %d problem %s\n", t, tasks[t].Name.c_str(), results[t].Ok, there,
              results[t].Problem.c_str());
      std::abort();
    }
    if (there && static_cast<uint64_t>(st.st_size) != layout.Entries[tasks[t].Entry].Size) std::abort();
  }
  EmptyScratch();
  return 0;
}
