#include "insert/grown_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace h4 {
namespace {

// Strings back to back from 0x100 with the given lengths.
std::vector<InsertedString> BackToBack(const std::vector<int>& lengths) {
  std::vector<InsertedString> strings;
  std::int32_t at = 0x100;
  for (const int length : lengths) {
    strings.push_back({at, length, "", 1, 1});
    at += 1 + length;
  }
  return strings;
}

TEST(StringThatOverflowed, IsTheFirstThatStillOverflowsWithTheRestAsBefore) {
  // Four strings of 3 bytes took 16 bytes of a room of 18 (it ends at
  // 0x112).
  const std::vector<int> before = {3, 3, 3, 3};
  constexpr std::int64_t kEnd = 0x112;
  struct Case {
    const char* name;
    std::vector<int> now;
    std::optional<std::size_t> grew;
  };
  const std::vector<Case> cases = {
      {"fits", {3, 3, 3, 3}, std::nullopt},
      {"shorter", {1, 3, 3, 3}, std::nullopt},
      {"grew into the room left", {3, 5, 3, 3}, std::nullopt},
      {"the second grew past it", {3, 6, 3, 3}, 1},
      {"the last grew", {3, 3, 3, 6}, 3},
      // The first and the third grew: with the rest as before, the first
      // still fits, the third does not.
      {"two grew a little", {4, 3, 5, 3}, 2},
      // The second shrank by one where the first grew by two: the third
      // tipped it.
      {"one grew, one shrank", {5, 2, 5, 3}, 2},
      {"a filler after the one that grew", {3, 9, 3, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StringThatOverflowed(BackToBack(c.now), before, kEnd), c.grew);
  }
}

TEST(StringThatOverflowed, NeedsStringsBackToBackAndOnePairEach) {
  std::vector<InsertedString> apart = BackToBack({3, 5, 3, 3});
  apart[2].offset += 1;
  EXPECT_EQ(StringThatOverflowed(apart, std::vector<int>{3, 3, 3, 3}, 0x110), std::nullopt);
  EXPECT_EQ(StringThatOverflowed(BackToBack({3, 5, 3, 3}), std::vector<int>{3, 3, 3}, 0x110),
            std::nullopt);
  // The same strings back to back: the second.
  EXPECT_EQ(StringThatOverflowed(BackToBack({3, 5, 3, 3}), std::vector<int>{3, 3, 3, 3}, 0x110),
            std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace h4
