/*
 * Builds a character table by applying entry lines in order, and formats bytes for failure
 * messages.
 */
#include "support/table_fixture.h"

#include <sstream>

namespace h4::test {

CharTable MakeTable(const std::vector<std::string>& lines) {
  CharTable table;
  for (const std::string& line : lines) ApplyTableLine(table, line);
  return table;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::ostringstream out;
  for (const std::uint8_t b : bytes) {
    // int{b} is needed because a stream prints a uint8_t as a character.
    out << std::hex << std::uppercase << (b < 0x10 ? "0" : "") << int{b} << ' ';
  }
  return out.str();
}

}  // namespace h4::test
