#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "insert/insert_report.h"

namespace h4 {

// Which string's growth made a file's strings overflow their region: of
// `strings`, written back to back, paired in order with the image's strings
// from before the file (their lengths `before`, which fitted), the first
// that, with every string after it keeping its length from before, would
// still run past `end` (the first offset past the room, .END-TEXT - 1).
// That string grew. nullopt when the strings do not lie back to back, when
// the pairs are not as many, or when no string grew past the room.
std::optional<std::size_t> StringThatOverflowed(std::span<const InsertedString> strings,
                                                std::span<const int> before, std::int64_t end);

}  // namespace h4
