/*
 * Builds the Log line for an unwritable text view: a fixed sentence, extended with place,
 * character and count when `unwritable` is set.
 */
#include "common/view_bytes.h"

#include <cstdio>

#include "common/program.h"

namespace h4 {

std::string TextNotSingleByteLine(const TextViewBytes& text) {
  std::string line = kTextNotSingleByte;
  if (!text.unwritable) return line;
  const UnwritableText& where = *text.unwritable;
  // Fits any 32-bit code: "U+", at most eight digits and the terminator take 11 bytes.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(where.code));
  line += " Line " + std::to_string(where.line) + ", column " + std::to_string(where.column) +
          ": '" + where.character + "' (" + code + "); " + std::to_string(where.count) +
          (where.count == 1 ? " such character in all." : " such characters in all.");
  return line;
}

}  // namespace h4
