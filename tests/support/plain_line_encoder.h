#pragma once

#include <cstdint>
#include <string_view>

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4::test {

// The line encoder's rules read as plainly as they are stated: every lookup
// goes through the table from index 0 to 255 and takes the first entry that
// matches. Slow, and meant to be: the fast encoder must agree with it on
// every table and every line. Same contract as EncodeTextLine.
int PlainEncodeTextLine(std::string_view line, RomImage& rom, std::int32_t& WritePos,
                        std::uint8_t& LengthByte, std::int64_t lineNumber, std::int32_t EndOffset,
                        const CharTable& table, WindowLayer& window);

}  // namespace h4::test
