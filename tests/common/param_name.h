// Test names for parameterised cases: the case's number and what its PrintTo says, in the
// letters, digits and underscores a test name may hold.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kstr_test {

struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    std::string name = std::to_string(info.index) + "_";
    for (char ch : ::testing::PrintToString(info.param)) {
      if (name.size() >= 60) break;
      const bool plain = std::isalnum(static_cast<unsigned char>(ch));
      if (plain)
        name += ch;
      else if (name.back() != '_')
        name += '_';
    }
    while (name.back() == '_') name.pop_back();
    return name;
  }
};

}  // namespace kstr_test
