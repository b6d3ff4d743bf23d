// The switches of an extracting program as a table: a row either sets the action (two different
// actions conflict) or says how existing files are treated. Each program fills the table with
// its own Action and Overwrite enums; Overwrite has Ask (leave as it is) and WhenNewer.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

template <typename Action, typename Overwrite>
struct SwitchRow {
  const char* word;  // lower case; a typed word matches in any case
  bool setsAction;
  Action action;
  Overwrite overwrite;
};

// Which kinds of switch the words so far have set.
struct SwitchesSeen {
  bool action = false, overwrite = false;
};

inline std::string LowerSwitchWord(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Applies the switch word (low: its lower-case form) by the table; false with the message for a
// word the table lacks or an action that conflicts with an earlier one.
template <typename Action, typename Overwrite, size_t N>
bool ApplySwitchRow(const SwitchRow<Action, Overwrite> (&rows)[N], const std::string& word, const std::string& low,
                    Action& action, Overwrite& overwrite, SwitchesSeen& seen, std::string& message) {
  const SwitchRow<Action, Overwrite>* row = nullptr;
  for (const auto& r : rows) {
    if (low == r.word) row = &r;
  }
  if (row == nullptr) {
    message = "Unknown switch: " + word;
    return false;
  }
  if (row->setsAction) {
    if (seen.action && action != row->action) {
      message = "Conflicting switches: " + word;
      return false;
    }
    action = row->action;
    seen.action = true;
  } else if (row->overwrite != Overwrite::Ask) {
    // -n wins over -o: with both only newer members replace files.
    if (!seen.overwrite || row->overwrite == Overwrite::WhenNewer) overwrite = row->overwrite;
    seen.overwrite = true;
  }
  return true;
}
