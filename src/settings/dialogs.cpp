#include "settings/dialogs.h"

// Bodies are being written; until then every dialog leaves without changing anything.
bool CreateDirectoryDialog(std::uint16_t) { return false; }
void PasswordDialog() {}
void NameDialog(int, std::string& result, bool& ok) { result.clear(); ok = false; }
void DeleteTaggedDialog(std::uint16_t, std::uint16_t) {}
bool MaskDialog(PString<12>&) { return false; }
void PathDefaultsDialog() {}
void InstallDialogHooks() {}
