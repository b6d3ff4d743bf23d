#include "archive/archive_directory.h"

#include "archive/arc_directory.h"
#include "archive/other_directory.h"
#include "archive/zip_local_headers.h"
#include "platform/strings.h"

namespace {

// The extension of the path's file name, upper-cased (DOS names are case-blind).
std::string Extension(std::string_view path) {
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : ToUpper(std::string_view(name).substr(dot + 1));
}

constexpr std::uint8_t SystemPkzip = 1, SystemPak = 2, SystemArc = 4, SystemCount = 5;

}  // namespace

std::int16_t ReadArchiveDirectory(const std::string& path) {
  if (Extension(path) == "ZIP") return ReadZipDirectory(path);
  // An ARC or PAK archive begins with its marker; anything else may be an archive of another
  // format, known by its content whatever the name (BACKUP~1.GZ is a .tar.gz).
  const std::int16_t arc = ReadArcDirectory(path);
  return arc != -1 ? arc : ReadOtherDirectory(path);
}

std::uint8_t OwnArchiveSystem(const std::string& path) {
  const std::string ext = Extension(path);
  return ext == "ZIP" ? SystemPkzip : ext == "PAK" ? SystemPak : SystemArc;
}

bool SystemExtracts(std::uint8_t system, const std::string& path) {
  if (system >= SystemCount) return false;
  const std::uint8_t own = OwnArchiveSystem(path);
  return own == SystemArc ? system != SystemPkzip : system == own;
}
