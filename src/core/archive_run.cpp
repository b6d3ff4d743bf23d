/*
 * Holds the single copy of the archive state its users share.
 */
#include "core/archive_run.h"

PString<79> CheckedArchive;
bool CheckedArchiveProposed = false;
PString<12> ArchiveNameHint;
ArchiveRunState ArchiveRun;
