/*
 * Splits a filter string twice with one helper, first at "|" into alternating descriptions and
 * pattern lists, then each list at ";", and copies the pieces into entries that own their text.
 */
#include "common/dialog_filter.h"

#include <utility>

#include "common/white_space.h"

namespace h4 {

namespace {

// Keeps empty parts, so "a||b" gives three and positions still pair up; the views point into
// `text`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter) {
  const std::vector<std::string_view> parts = Split(filter, '|');
  std::vector<DialogFilterEntry> entries;
  // For "A|*.x|B" the loop stops at i = 2, since 3 < 3 fails.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    DialogFilterEntry entry{std::string(parts[i]), {}};
    for (std::string_view pattern : Split(parts[i + 1], ';')) {
      pattern = Trimmed(pattern);
      if (pattern.empty()) continue;
      entry.patterns.emplace_back(pattern == "*.*" ? "*" : pattern);
    }
    // Added even when no pattern was left.
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace h4
