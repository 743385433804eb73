#pragma once
// CaseName: names each instance of a parameterised test after the `name`
// member of its case, so a failure says which row of the table broke.
//
//   INSTANTIATE_TEST_SUITE_P(Rows, MyTest, ::testing::ValuesIn(kCases), CaseName());

#include <gtest/gtest.h>

#include <string>

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& instance) const {
    return instance.param.name;
  }
};
