/*
 * Finds strings written empty over text by walking the image's earlier length-prefixed strings in
 * step with the report's; the span overload only adapts its bytes to the callback one.
 */
#include "insert/emptied_strings.h"

#include <algorithm>

namespace h4 {

std::vector<std::size_t> EmptiedStrings(
    const std::function<std::uint8_t(std::int64_t offset)>& byteBefore, std::int64_t end,
    const InsertFileReport& report) {
  std::vector<std::size_t> emptied;
  if (report.strings.empty()) return emptied;
  end = std::min<std::int64_t>(std::int64_t{report.EndOffset} - 1, end);
  std::int64_t at = report.strings.front().offset;
  for (std::size_t i = 0; i < report.strings.size(); ++i) {
    if (at >= end) break;
    const int held = byteBefore(at);
    if (report.strings[i].length == 0 && held > 0) emptied.push_back(i);
    // One length byte plus the text: a length of 5 at offset 100 puts the next string at 106. A
    // length of 0 still moves on by one.
    at += 1 + held;
  }
  return emptied;
}

std::vector<std::size_t> EmptiedStrings(std::span<const std::uint8_t> before, std::int64_t base,
                                        const InsertFileReport& report) {
  // A first string before `base` would index in front of the span, so nothing is paired.
  if (report.strings.empty() || report.strings.front().offset < base) return {};
  return EmptiedStrings(
      [&](std::int64_t offset) { return before[static_cast<std::size_t>(offset - base)]; },
      base + static_cast<std::int64_t>(before.size()), report);
}

}  // namespace h4
