#include "settings/save_defaults.h"

// Being written; until then nothing is saved.
void SaveDefaults() {}
bool SaveDefaultsTo(const std::string&, int& error) { error = 5; return false; }
