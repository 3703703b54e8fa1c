#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace h4 {

// Reads a short hexadecimal field, such as a table line's two-character
// index or the two digits of a raw code "[$HH]": white space at the start is
// skipped, then one optional sign (+ or -), then hexadecimal digits of either
// case up to the first character that is not one; whatever follows is
// ignored. No digits give 0; a minus sign negates the value. Meant for
// fields of a few characters (at most seven digits are taken into account
// without overflow).
int ReadHexField(std::string_view field);

// The raw form of a character code in a script, "[$HH]" with two upper-case
// digits: what the script shows for a code without table text, and what the
// encoder reads back as that code whatever the table holds.
inline constexpr std::size_t kRawCodeWidth = 5;
void AppendRawCode(std::string& out, std::uint8_t code);

}  // namespace h4
