// Local dates without a look at the zone file for each one.
#pragma once

// With TZ unset, the C library looks at /etc/localtime again for every date it converts;
// naming that file in TZ has it read once, for the same zone. A TZ already set is kept.
void NameLocalZone();
