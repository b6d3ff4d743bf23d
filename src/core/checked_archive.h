// The archive that the newer-file check looks at, and whether the check proposed it.
#pragma once

#include "platform/strings.h"

extern PString<79> CheckedArchive;
extern bool CheckedArchiveProposed;
