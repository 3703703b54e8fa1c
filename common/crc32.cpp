#include "common/crc32.h"

#if H4_CRC32_FROM_ZLIB
#include <zlib.h>

#include <algorithm>
#include <climits>
#else
#include <array>
#endif

namespace h4 {

#if H4_CRC32_FROM_ZLIB

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib takes the length as a uInt: longer buffers go in pieces.
  uLong result = crc;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, UINT_MAX);
    result = ::crc32(result, bytes.data() + at, static_cast<uInt>(piece));
    at += piece;
  }
  return static_cast<std::uint32_t>(result);
}

#else

// The page's compiler (emscripten, as Debian ships it) brings no zlib: there
// the CRC is computed byte by byte from a table.
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

#endif

}  // namespace h4
