/*
 * Turns a broken invariant into a message and an abort, and formats bytes and numbers for such
 * messages.
 */
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace h4::fuzz {

void Fail(std::string_view what) {
  // A string_view need not end in a zero byte, so its length goes in as the precision.
  std::fprintf(stderr, "Invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

std::string Escaped(std::string_view bytes, std::size_t limit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Unsigned, so that 0xE9 gives the digit indices 0xE and 9, not a negative index.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  out += bytes.size() > limit ? "\"..." : "\"";
  return out;
}

std::string Hex(std::int64_t value) {
  char text[32];
  if (value < 0) {
    // %llX takes an unsigned value, so the sign is written apart: -26 gives -0x1A.
    std::snprintf(text, sizeof text, "-0x%llX", static_cast<unsigned long long>(-value));
  } else {
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  }
  return text;
}

}  // namespace h4::fuzz
