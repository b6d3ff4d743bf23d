// How many threads a tool's parallel work may usefully run on.
#pragma once

// Processors this process may run on (its affinity mask), at least 1.
unsigned UsableProcessors();
