#include "rom/loaded_bytes.h"

#include <gtest/gtest.h>

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return bytes;
}

// Writes `value` over data[from, to) the way every writer must: pages kept first.
void Write(LoadedBytes& loaded, Bytes& data, std::size_t from, std::size_t to, std::uint8_t value) {
  loaded.KeepBefore(data, from, to);
  for (std::size_t i = from; i < to && i < data.size(); ++i) data[i] = value;
}

TEST(LoadedBytes, RebuildsTheLoadedBytesAfterWritesAcrossPages) {
  constexpr std::size_t kPage = LoadedBytes::kPageSize;
  const Bytes original = Pattern(5 * kPage + 123);
  Bytes data = original;
  LoadedBytes loaded;
  EXPECT_FALSE(loaded.Rebuild(data).has_value()) << "nothing recorded";
  loaded.Record(data);

  Write(loaded, data, 0, 1, 0xAA);                              // first byte
  Write(loaded, data, kPage - 2, kPage + 2, 0xBB);              // across a page boundary
  Write(loaded, data, kPage, kPage + 1, 0xCC);                  // a page kept already
  Write(loaded, data, data.size() - 3, data.size() + 9, 0xDD);  // the short last page, clipped
  const std::optional<Bytes> rebuilt = loaded.Rebuild(data);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_TRUE(*rebuilt == original);

  // Recording again takes the image as it is now.
  loaded.Record(data);
  EXPECT_TRUE(loaded.Rebuild(data) == std::optional<Bytes>(data));
}

// A write that did not keep its page first makes the loaded bytes unknown:
// no patch against a guess.
TEST(LoadedBytes, WriteWithoutKeepingIsNoticed) {
  const Bytes original = Pattern(3 * LoadedBytes::kPageSize);
  Bytes data = original;
  LoadedBytes loaded;
  loaded.Record(data);
  data[2 * LoadedBytes::kPageSize + 7] ^= 1;
  EXPECT_FALSE(loaded.Rebuild(data).has_value());
  data[2 * LoadedBytes::kPageSize + 7] ^= 1;  // written back as it was
  EXPECT_TRUE(loaded.Rebuild(data) == std::optional<Bytes>(original));
  data.push_back(0);
  EXPECT_FALSE(loaded.Rebuild(data).has_value()) << "another size";
}

}  // namespace
}  // namespace h4
