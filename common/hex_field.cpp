/*
 * Reads short hexadecimal fields leniently and writes a byte in its bracketed raw form, sharing no
 * state between calls.
 */
#include "common/hex_field.h"

#include "common/white_space.h"

namespace h4 {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ReadHexField(std::string_view field) {
  std::size_t p = 0;
  while (p < field.size() && IsWhiteSpace(field[p])) ++p;
  bool negative = false;
  if (p < field.size() && (field[p] == '+' || field[p] == '-')) {
    negative = field[p] == '-';
    ++p;
  }
  int value = 0;
  // Seven digits reach at most 0xFFFFFFF, which fits a 32-bit int with either sign. For "-1F",
  // value goes 1, then 1 * 16 + 15 = 31, and -31 is returned.
  for (int taken = 0; p < field.size() && HexDigit(field[p]) >= 0 && taken < 7; ++p, ++taken) {
    value = value * 16 + HexDigit(field[p]);
  }
  return negative ? -value : value;
}

void AppendRawCode(std::string& out, std::uint8_t code) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const char form[kRawCodeWidth] = {'[', '$', kDigits[code >> 4], kDigits[code & 0xF], ']'};
  out.append(form, kRawCodeWidth);
}

}  // namespace h4
