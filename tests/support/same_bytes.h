#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace h4::test {

// Compares two byte buffers (images, files, patches) and, when they differ,
// says how: the sizes, the number of differing bytes and the first
// difference with its offset and both bytes in hexadecimal.
//   EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
::testing::AssertionResult SameBytes(std::span<const std::uint8_t> actual,
                                     std::span<const std::uint8_t> expected);

}  // namespace h4::test
