#pragma once

#include <cstdint>
#include <string_view>

namespace h4 {

// Reads a number literal of a script directive (.START-TEXT, .END-TEXT,
// .PTRLIST). The first characters choose the form:
//   "$", "x", "X", "0x", "0X", "\x" or "\X"  base 16, from the character after
//                                             the "$" or the "x";
//   "'"                                       the code of the next character as
//                                             a signed 8-bit number (0 when
//                                             nothing follows);
//   anything else                             base 10, from the first character
//                                             ("0123" is 123: never octal).
// From there: one optional "+" or "-", in base 16 also an optional "0x"/"0X",
// then the digits of the base up to the first character that is not one; the
// rest is ignored and no digits give 0. A minus negates modulo 2^32 and the
// unsigned 32-bit result is read as signed, so "-1" and "$FFFFFFFF" are both
// -1. A value that does not fit in 32 bits gives 0xFFFFFFFF (-1), whatever
// its sign: such a literal then reads as "not declared" or as an offset that
// every later check refuses, never as some other offset inside the image.
// Never fails.
std::int32_t ParseNumber(std::string_view token);

}  // namespace h4
