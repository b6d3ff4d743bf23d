// The " Set Limit " dialog behind the three limit items of the Config box.
#pragma once

#include <cstdint>

// which: 51 files, 52 directories, 53 archive entries. True when a new value was stored (the
// limits in force change only at the next start).
bool SetLimitDialog(std::int32_t which);
