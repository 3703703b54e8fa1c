/*
 * Reads number literals in two steps: the first characters choose the base and where reading
 * starts, then one shared conversion handles sign, digits and overflow. Only the quoted-character
 * form bypasses that conversion.
 */
#include "insert/number_literal.h"

namespace h4 {

namespace {

int DigitValue(char c, int base) {
  // Starting at `base` marks "not a digit", which the last comparison turns into -1.
  int value = base;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

bool IsHexMark(char c) { return c == 'x' || c == 'X'; }

// Converts `text` in `base`: sign, the optional "0x" of base 16, digits.
std::int32_t Convert(std::string_view text, int base) {
  constexpr std::uint64_t kMax = 0xFFFFFFFFu;
  std::size_t p = 0;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  if (base == 16 && p + 1 < text.size() && text[p] == '0' && IsHexMark(text[p + 1])) {
    // "0x" followed by no digit reads as the single digit 0, which gives the
    // same value as skipping it.
    p += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; p < text.size(); ++p) {
    const int digit = DigitValue(text[p], base);
    if (digit < 0) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > kMax) {
      overflow = true;
      // Holding the value at the limit keeps further digits from wrapping the 64-bit sum, however
      // long the literal is.
      value = kMax;
    }
  }
  if (overflow) return -1;
  // A minus takes 2^32 - value, so 1 becomes 0xFFFFFFFF. The mask is for "-0", where 2^32 itself
  // must become 0.
  const auto result = static_cast<std::uint32_t>(negative ? (kMax + 1 - value) & kMax : value);
  return static_cast<std::int32_t>(result);
}

}  // namespace

std::int32_t ParseNumber(std::string_view token) {
  if (token.empty()) return 0;
  switch (token[0]) {
    case '$':
    case 'x':
    case 'X':
      return Convert(token.substr(1), 16);
    case '\'':
      // The byte E9 gives -23, not 233.
      return token.size() > 1 ? static_cast<std::int8_t>(token[1]) : 0;
    case '0':
    case '\\':
      // A backslash without the mark falls through to base 10 and gives 0, as it is no digit.
      if (token.size() > 1 && IsHexMark(token[1])) return Convert(token.substr(2), 16);
      break;
    default:
      break;
  }
  return Convert(token, 10);
}

}  // namespace h4
