#pragma once

#include <cstdint>
#include <span>

namespace h4 {

// The CRC-32 of zlib, PNG and the BPS patch format (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF). `crc` continues an
// earlier result, so a long buffer may be checked in pieces:
// Crc32(b, Crc32(a)) == Crc32(a followed by b).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace h4
