#include "common/crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace h4 {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownValuesAndPieces) {
  EXPECT_EQ(Crc32(Bytes("")), 0u);
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(Crc32(Bytes("56789"), Crc32(Bytes("1234"))), 0xCBF43926u);
}

// The definition read literally: one bit at a time, no table.
std::uint32_t BitwiseCrc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Lengths around the steps a fast CRC takes (words, blocks of words) and the
// size of a whole cartridge image, every byte value present, cut anywhere.
TEST(Crc32, AgreesWithTheBitwiseDefinitionForAnyLengthAndCut) {
  std::vector<std::uint8_t> data(0x40010);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i * 151 + (i >> 9));
  }
  const std::span<const std::uint8_t> all(data);
  for (const std::size_t length : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 32u, 33u, 255u, 256u, 257u,
                                   4095u, 4096u, 4097u, 0x40010u}) {
    const std::span<const std::uint8_t> bytes = all.subspan(data.size() - length);
    const std::uint32_t expected = BitwiseCrc32(bytes);
    EXPECT_EQ(Crc32(bytes), expected) << "length " << length;
    for (const std::size_t cut : {std::size_t{1}, length / 3, length - 1}) {
      EXPECT_EQ(Crc32(bytes.subspan(cut), Crc32(bytes.first(cut))), expected)
          << "length " << length << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace h4
