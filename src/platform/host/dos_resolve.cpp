// DOS paths resolved on the host: the drive, the current directory, "." and "..", and each
// component found by its DOS name, as the file, find and attribute calls all need it.
#include "platform/host/dos_resolve.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/dos_drives.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_names.h"

namespace {

constexpr size_t MaxDosPath = 79;  // DOS paths hold at most 79 characters

struct DeviceName {
  const char* Name;
  const char* HostPath;
};
constexpr DeviceName DeviceNames[] = {{"NUL", "/dev/null"}, {"CON", "/dev/tty"}};

// The pieces between backslashes.
std::vector<std::string> Components(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Splits a DOS path into its drive and its absolute components; "." and ".." are applied.
uint16_t ParseDosPath(const std::string& path, int& drive, std::vector<std::string>& comps) {
  if (path.size() > MaxDosPath) return DosErrPathNotFound;
  std::string rest = path;
  drive = DosCurrentDriveNumber();
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0] >= 'a' && path[0] <= 'z' ? char(path[0] - 'a' + 'A') : path[0];
    drive = letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
    rest = path.substr(2);
  }
  if (!DosDriveMapped(drive)) return DosErrInvalidDrive;
  comps.clear();
  auto add = [&](const std::string& text) {
    std::string piece = text;
    for (char& c : piece)
      if (c == '/') c = '\\';
    for (std::string& part : Components(piece)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (comps.empty()) return false;  // above the root
        comps.pop_back();
        continue;
      }
      // DOS ignores the dot of an empty extension: "README." is README.
      while (part.size() > 1 && part.back() == '.' && part.find_first_not_of('.') != std::string::npos) part.pop_back();
      comps.push_back(part);
    }
    return true;
  };
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
    if (!add(DosCurDirOf(drive).substr(2))) return DosErrPathNotFound;
  if (!add(rest)) return DosErrPathNotFound;
  size_t length = 3;
  for (size_t i = 0; i < comps.size(); ++i) length += comps[i].size() + (i ? 1 : 0);
  if (length > MaxDosPath) return DosErrPathNotFound;
  return DosOk;
}

// st: what the look found.
bool IsDirectory(const std::string& hostPath, struct stat& st) {
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

uint16_t DosResolvePath(const std::string& dosPath, DosResolved& out, bool mustExist, DosLastPart last) {
  out = DosResolved{};
  std::vector<std::string> comps;
  uint16_t err = ParseDosPath(dosPath, out.Drive, comps);
  if (err != DosOk) return err;
  const std::string folder = DosDriveFolder(out.Drive);
  struct stat st;  // of the folder reached so far, once looked at
  bool seen = false;
  // The drive's folder needs a look of its own only where no folder in it was found first.
  auto lookAtDrive = [&]() -> uint16_t {
    seen = true;
    if (IsDirectory(folder, st)) return DosOk;
    // A removable drive without its medium is not ready; a missing fixed folder is a path
    // that is not there.
    if (DosDriveKindOf(out.Drive) == DosDriveKind::Removable) return DosErrorFromErrno(ENOMEDIUM);
    return DosErrPathNotFound;
  };
  std::string host = folder;
  std::string full = std::string(1, char('A' + out.Drive - 1)) + ":\\";
  for (size_t i = 0; i + 1 < comps.size(); ++i) {
    DosNamedEntry e;
    // A folder whose host name is its upper-case 8.3 name keeps that plain name: one look
    // finds it and tells it is a folder.
    std::string upper = DosUpper(comps[i]);
    struct stat probe;
    if (IsDos83Name(upper) && stat(JoinHost(host, upper).c_str(), &probe) == 0) {
      if (!S_ISDIR(probe.st_mode)) return DosErrPathNotFound;
      st = probe;
      seen = true;
      host = JoinHost(host, upper);
      full += upper + "\\";
      continue;
    }
    if (!seen && (err = lookAtDrive()) != DosOk) return err;
    if (HasDosWildcard(comps[i]) || !FindDosEntry(host, comps[i], e, &st)) return DosErrPathNotFound;
    host = JoinHost(host, e.HostName);
    if (!IsDirectory(host, st)) return DosErrPathNotFound;
    full += e.DosName + "\\";
  }
  if (!seen && (err = lookAtDrive()) != DosOk) return err;
  if (comps.empty()) {
    out.HostPath = out.HostDir = host;
    out.FullPath = full;
    out.IsRoot = out.Exists = true;
    return DosOk;
  }
  const std::string& name = comps.back();
  out.HostDir = host;
  out.LastName = name;
  // DOS device names stand for the device in every folder, whatever extension follows.
  std::string base = DosUpper(name.substr(0, name.find('.')));
  for (const DeviceName& dev : DeviceNames)
    if (base == dev.Name) {
      out.HostPath = dev.HostPath;
      out.FullPath = full + base;
      out.Exists = out.IsDevice = true;
      return DosOk;
    }
  DosNamedEntry e;
  bool wild = HasDosWildcard(name);
  if (!wild && FindDosEntry(host, name, e, &st)) {
    out.HostPath = JoinHost(host, e.HostName);
    out.FullPath = full + e.DosName;
    out.Exists = true;
    return DosOk;
  }
  if (mustExist || (wild && last == DosLastPart::Name)) return DosErrFileNotFound;
  // A name the program creates is created as given.
  out.HostPath = JoinHost(host, name);
  out.FullPath = full + DosUpper(name);
  return DosOk;
}

uint16_t DosToHostPath(const std::string& dosPath, std::string& hostPath, bool mustExist) {
  DosResolved r;
  uint16_t err = DosResolvePath(dosPath, r, mustExist, DosLastPart::Pattern);
  if (err == DosOk) hostPath = r.HostPath;
  return err;
}

uint16_t DosFullPath(const std::string& dosPath, std::string& fullPath) {
  int drive = 0;
  std::vector<std::string> comps;
  uint16_t err = ParseDosPath(dosPath, drive, comps);
  if (err != DosOk) return err;
  fullPath = std::string(1, char('A' + drive - 1)) + ":\\";
  for (size_t i = 0; i < comps.size(); ++i) fullPath += (i ? "\\" : "") + DosUpper(comps[i]);
  return DosOk;
}
