#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "table/char_table.h"

namespace h4::test {

// A table given as entry lines of a table file ("41=A"), applied in order.
CharTable MakeTable(const std::vector<std::string>& lines);

// Bytes as upper-case hexadecimal pairs, each followed by a blank, for
// failure messages.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace h4::test
