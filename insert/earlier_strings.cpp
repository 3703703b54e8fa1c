#include "insert/earlier_strings.h"

#include <iterator>

namespace h4 {

void EarlierStrings::Split(std::int64_t at) {
  auto next = covered_.upper_bound(at);
  if (next == covered_.begin()) return;
  const auto stretch = std::prev(next);
  if (stretch->first == at || stretch->second.end <= at) return;
  Cover right = stretch->second;
  stretch->second.end = at;
  covered_.emplace_hint(next, at, right);
}

void EarlierStrings::Add(const InsertFileReport& report) {
  const std::size_t file = paths_.size();
  paths_.push_back(report.path);
  // Last string first: each covers what it holds over what came before it,
  // so the file's first string over a byte is the one left there, and the
  // file over every earlier file.
  for (std::size_t i = report.strings.size(); i-- > 0;) {
    const InsertedString& string = report.strings[i];
    const std::int64_t from = string.offset;
    const std::int64_t to = from + string.length + 1;
    // Past every stretch so far (files that go on up the image): nothing to
    // split or cover.
    if (covered_.empty() || std::prev(covered_.end())->second.end <= from) {
      covered_.emplace_hint(covered_.end(), from, Cover{to, file, i, string.offset, string.length});
      continue;
    }
    Split(from);
    Split(to);
    covered_.erase(covered_.lower_bound(from), covered_.lower_bound(to));
    covered_.emplace(from, Cover{to, file, i, string.offset, string.length});
  }
}

std::optional<EarlierStrings::Hit> EarlierStrings::At(std::int64_t offset) const {
  auto next = covered_.upper_bound(offset);
  if (next == covered_.begin()) return std::nullopt;
  const Cover& cover = std::prev(next)->second;
  if (cover.end <= offset) return std::nullopt;
  Hit hit;
  hit.file = cover.file;
  hit.path = &paths_[cover.file];
  hit.string.offset = cover.offset;
  hit.string.length = cover.length;
  hit.index = cover.index;
  return hit;
}

}  // namespace h4
