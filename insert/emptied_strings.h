#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "insert/insert_report.h"

namespace h4 {

// The strings of `report` (indices into report.strings, in order) that are
// written empty where the image held text before the file. The file's
// strings are paired, in order, with the strings that lie back to back in
// the image from the first string's offset up to the region's end
// (.END-TEXT - 1): the n-th .TEXT block of a template is the n-th string of
// the region. `before` holds the image's bytes from before the file, from
// file offset `base` on; the pairing stops where it ends.
std::vector<std::size_t> EmptiedStrings(std::span<const std::uint8_t> before, std::int64_t base,
                                        const InsertFileReport& report);

// The same, with the image's bytes from before the file given one at a time
// by `byteBefore` (a file offset, from the first string's offset up to
// `end`), so that the caller need not copy them all first; the pairing
// stops at `end`.
std::vector<std::size_t> EmptiedStrings(
    const std::function<std::uint8_t(std::int64_t offset)>& byteBefore, std::int64_t end,
    const InsertFileReport& report);

}  // namespace h4
