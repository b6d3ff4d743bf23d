// The conversion command of the main loop (F7 to F10): the tagged archives of the left window
// become archives of another format in the right window.
#pragma once

#include <cstdint>
#include <string>

#include "app/main_loop.h"

// The extract and add commands and the direction a function key (7 to 10) converts with;
// false for any other key. The password, when one is in use, goes to the extractors that
// take one.
struct ConvertPlan {
  std::string ExtractCommand;
  std::string AddCommand;
  std::uint8_t Direction = 0;
};
bool PlanConversion(std::uint8_t functionKey, ConvertPlan& plan);
// When the first tagged entry of the left window is an archive of another format (by its
// content): the plan that converts such archives into the active system's format, through our
// extractor; false (the plan unchanged) otherwise, or with no system chosen.
bool PlanOtherConversion(ConvertPlan& plan);

// Tags the cursor entry when nothing is tagged, converts on the plain DOS screen, then clears
// the tags (unless they are kept and the windows differ) and reads both windows again.
LoopNext ConvertCommand(std::uint8_t functionKey);
