#include "common/hex_field.h"

namespace h4 {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ReadHexField(std::string_view field) {
  std::size_t p = 0;
  while (p < field.size() && IsSpace(field[p])) ++p;
  bool negative = false;
  if (p < field.size() && (field[p] == '+' || field[p] == '-')) {
    negative = field[p] == '-';
    ++p;
  }
  int value = 0;
  for (int taken = 0; p < field.size() && HexDigit(field[p]) >= 0 && taken < 7; ++p, ++taken) {
    value = value * 16 + HexDigit(field[p]);
  }
  return negative ? -value : value;
}

}  // namespace h4
