// Opening an archive entry of a window in the contents viewer, and handing the members tagged
// there to the UnArchive command.
#include "core/settings.h"
#include "archive/arc_directory.h"
#include "archive/viewer.h"
#include "archive/zip_local_headers.h"
#include "core/checked_archive.h"
#include "core/loop_hooks.h"
#include "panels/panel_commands.h"
#include "platform/strings.h"

namespace {

constexpr std::uint8_t SystemPkzip = 1;
constexpr std::uint8_t SystemPak = 2;

std::string ExtensionOf(const std::string& path) {
    std::string name = FileNamePart(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : ToUpper(name.substr(dot + 1));
}

}  // namespace

bool OpenArchiveFromWindow(const std::string& archivePath) {
    // The extract drivers take the archive of tagged members from here.
    CheckedArchive = CutText(archivePath, 79);
    std::string ext = ExtensionOf(archivePath);
    std::uint8_t system = Settings.ArchiveSystem;
    std::int16_t count = 0;
    bool taggingAllowed = false;
    // Tagging only where the active system can extract what was tagged.
    if (ext == "ZIP") {
        count = ReadZipDirectory(archivePath);
        taggingAllowed = system == SystemPkzip;
    } else {
        count = ReadArcDirectory(archivePath);
        taggingAllowed = system != SystemPkzip && (ext != "PAK" || system == SystemPak);
    }
    ViewArchive(archivePath, 0, count, taggingAllowed);
    bool unarchived = TaggedCount > 0;
    if (unarchived) LoopHooks.UnArchive();
    TaggedCount = 0;
    return unarchived;
}

void InstallViewerHooks() { SetOpenArchiveHook(OpenArchiveFromWindow); }
