/*
 * Gives two program-wide variables their storage; the flag starts false.
 */
#include "core/checked_archive.h"

PString<79> CheckedArchive;
bool CheckedArchiveProposed = false;
