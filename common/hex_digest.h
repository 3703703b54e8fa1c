#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace h4 {

// A digest or checksum's bytes as lower-case hexadecimal digits, first byte
// first: the form md5sum and sha1sum print.
inline std::string HexDigest(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace h4
