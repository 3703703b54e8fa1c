#include "insert/grown_string.h"

#include <vector>

namespace h4 {

std::optional<std::size_t> StringThatOverflowed(std::span<const InsertedString> strings,
                                                std::span<const int> before, std::int64_t end) {
  if (strings.empty() || before.size() != strings.size()) return std::nullopt;
  for (std::size_t i = 1; i < strings.size(); ++i) {
    if (std::int64_t{strings[i].offset} !=
        std::int64_t{strings[i - 1].offset} + 1 + strings[i - 1].length) {
      return std::nullopt;
    }
  }
  // The room the strings after each one took before the file.
  std::vector<std::int64_t> after(strings.size());
  std::int64_t tail = 0;
  for (std::size_t i = strings.size(); i-- > 0;) {
    after[i] = tail;
    tail += 1 + before[i];
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const InsertedString& string = strings[i];
    if (std::int64_t{string.offset} + 1 + string.length + after[i] <= end) continue;
    // A string that kept or lost bytes leaves the overflow to one before it.
    if (string.length <= before[i]) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

}  // namespace h4
