#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace h4::test {

// The Log as a test records it: an append-only list of whole text lines,
// kept exactly as the core gave them (leading blanks included); nothing ever
// changes a line once appended. The window, the companion and the page each
// show the Log their own way; this is the tests' way.
class Log {
 public:
  void Append(std::string_view line) { lines_.emplace_back(line); }
  void Clear() { lines_.clear(); }

  const std::vector<std::string>& Lines() const { return lines_; }
  std::size_t Size() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace h4::test
