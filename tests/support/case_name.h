#pragma once

#include <gtest/gtest.h>

#include <string>

namespace h4::test {

// Names each case of a parameterised suite after its `name` member.
struct CaseName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& param) const {
    return std::string(param.param.name);
  }
};

}  // namespace h4::test
