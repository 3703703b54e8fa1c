/*
 * Compares two byte spans in one pass over the length they share, counting the differences and
 * keeping the first, then builds a googletest result from both. Unequal sizes fail even when the
 * shared bytes agree.
 */
#include "support/same_bytes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace h4::test {

namespace {

std::string Hex(std::size_t value, int digits) {
  char text[32];
  // The digits are a minimum width: Hex(0x1A, 5) gives 0x0001A, and a longer value is not cut.
  std::snprintf(text, sizeof text, "0x%0*zX", digits, value);
  return text;
}

}  // namespace

::testing::AssertionResult SameBytes(std::span<const std::uint8_t> actual,
                                     std::span<const std::uint8_t> expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  std::size_t first = common;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      if (differing == 0) first = i;
      ++differing;
    }
  }
  if (differing == 0 && actual.size() == expected.size()) return ::testing::AssertionSuccess();

  ::testing::AssertionResult result = ::testing::AssertionFailure();
  if (actual.size() != expected.size()) {
    result << "sizes differ: " << actual.size() << " bytes (" << Hex(actual.size(), 1) << ") where "
           << expected.size() << " (" << Hex(expected.size(), 1) << ") were expected; ";
  }
  if (differing > 0) {
    // first indexes both spans only here, where a difference was found; otherwise it equals common
    // and may lie past the end.
    result << differing << " of the first " << common << " bytes differ, the first at offset "
           << Hex(first, 5) << ": " << Hex(actual[first], 2) << " where " << Hex(expected[first], 2)
           << " was expected";
  } else {
    result << "the first " << common << " bytes agree";
  }
  return result;
}

}  // namespace h4::test
