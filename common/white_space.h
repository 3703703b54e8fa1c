#pragma once

namespace h4 {

// White space as the script and table formats know it, the six characters
// that C's isspace() accepts in the "C" locale, whatever locale the program
// runs in: what a hexadecimal field skips before its digits, and what
// separates the tokens of a script directive.
constexpr bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace h4
