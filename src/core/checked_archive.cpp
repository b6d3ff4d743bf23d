#include "core/checked_archive.h"

PString<79> CheckedArchive;
bool CheckedArchiveProposed = false;
#include "dialogs/dialogs.h"  // deliberately upward: core must not see the dialogs
