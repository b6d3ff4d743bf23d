#include "archive/archive_directory.h"

#include "archive/arc_directory.h"
#include "archive/zip_local_headers.h"
#include "platform/strings.h"

namespace {

// The extension of the path's file name, upper-cased (DOS names are case-blind).
std::string Extension(std::string_view path) {
    const std::string name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : ToUpper(std::string_view(name).substr(dot + 1));
}

}  // namespace

std::int16_t ReadArchiveDirectory(const std::string& path) {
    return Extension(path) == "ZIP" ? ReadZipDirectory(path) : ReadArcDirectory(path);
}
