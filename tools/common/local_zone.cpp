/*
 * Sets TZ only if unset, as the final 0 asks.
 */
#include "common/local_zone.h"

#include <cstdlib>

void NameLocalZone() { setenv("TZ", ":/etc/localtime", 0); }
