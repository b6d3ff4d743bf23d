// Keeping a cleared archive bit valid when DOS itself sets a file's date-time.
#pragma once
#include <ctime>

// When the archive bit of the open file was cleared at modification time `before`, notes
// `after` instead, so setting the date-time does not read as a change.
void HostKeepArchiveStamp(int fd, const timespec& before, const timespec& after);
