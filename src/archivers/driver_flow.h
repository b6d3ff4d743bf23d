// The one add flow and the one extract flow: a system's menu, the row chosen, the command the
// row composes and the runner its mode names.
#pragma once

#include <cstdint>

struct ArchiverProfile;

// The tagged files of the left window (its entry count given) into an archive with the
// system's add menu. False when the system has no add rows (nothing was done).
bool AddWithSystem(const ArchiverProfile& profile, std::uint16_t entryCount);
// The tagged archives of the left window, or the members tagged in the viewer (TaggedCount
// above 0), with the system's extract menu. False when the system has no extract rows.
bool ExtractWithSystem(const ArchiverProfile& profile, std::uint16_t entryCount);

// The same with the active system; false when none is chosen.
bool AddWithActiveSystem(std::uint16_t entryCount);
bool ExtractWithActiveSystem(std::uint16_t entryCount);
