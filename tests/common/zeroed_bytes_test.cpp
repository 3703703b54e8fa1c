// The work buffers' type: zero when made, of the size asked for, and a
// value like a vector (copies are the buffer's own bytes, equality is size
// and bytes).

#include "common/zeroed_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace h4 {
namespace {

TEST(ZeroedBytes, IsZeroAndOfTheSizeAskedFor) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{0x20000}}) {
    const ZeroedBytes bytes(size);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes.empty(), size == 0);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        << size;
  }
}

TEST(ZeroedBytes, CopiesAreTheirOwnAndCompareByBytes) {
  ZeroedBytes original(0x10000);
  original[0x1234] = 0xAB;
  ZeroedBytes copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy.data(), original.data());

  copy[0x1234] = 0xCD;
  EXPECT_EQ(original[0x1234], 0xAB) << "a copy writes into its own bytes";
  EXPECT_FALSE(copy == original);
  EXPECT_FALSE(ZeroedBytes(3) == ZeroedBytes(4)) << "sizes differ";

  copy = original;
  EXPECT_EQ(copy, original);
  const ZeroedBytes& same = copy;
  copy = same;
  EXPECT_EQ(copy, original) << "assigned to itself, a buffer keeps its bytes";

  const ZeroedBytes moved = std::move(copy);
  EXPECT_EQ(moved, original);
  // Moved from, a buffer is empty (as a vector is), never a size without
  // bytes behind it.
  EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(copy, ZeroedBytes());
  ZeroedBytes assigned;
  assigned = std::move(original);
  EXPECT_EQ(assigned, moved);
  EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(ZeroedBytes(original), ZeroedBytes()) << "a copy of it is empty too";
}

}  // namespace
}  // namespace h4
