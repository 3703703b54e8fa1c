#pragma once

#include "table/char_table.h"

namespace h4::bench {

// 128 single characters at 0x00 to 0x7F and 128 multi-character entries
// (some bracketed) at 0x80 to 0xFF: a full 256-entry table.
CharTable FullTable();

}  // namespace h4::bench
