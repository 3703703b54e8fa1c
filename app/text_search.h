#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace h4 {

// Find and Replace in the text view, on the view's text as UTF-16 (positions
// count UTF-16 units, as the view's cursor does).

struct SearchOptions {
  bool caseSensitive = false;
};

struct TextMatch {
  std::size_t position;
  // Whether the search went past the end of the text and on from its start.
  bool wrapped;
};

// The first occurrence of `needle` in `text` at or after `from`; when there
// is none, the first from the start of the text (wrapped). nullopt when the
// text holds none, or the needle is empty. Without caseSensitive, letters
// match whatever their case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters; others only as they are).
std::optional<TextMatch> FindNext(std::u16string_view text, std::u16string_view needle,
                                  std::size_t from, SearchOptions options);

// Whether text[position, position + needle's size) is `needle` under
// `options`.
bool MatchesAt(std::u16string_view text, std::u16string_view needle, std::size_t position,
               SearchOptions options);

struct ReplaceAllResult {
  std::u16string text;
  std::size_t count;
};

// Every occurrence of `needle`, from the start, left to right and not
// overlapping, replaced by `replacement` (which is never searched again).
// An empty needle replaces nothing.
ReplaceAllResult ReplaceAll(std::u16string_view text, std::u16string_view needle,
                            std::u16string_view replacement, SearchOptions options);

// Where line `line` (counted from 1) begins in `text`, whose lines end at
// LF, U+2028 or U+2029. A line past the last gives the last line's start;
// a line below 1 the first.
std::size_t LineStart(std::u16string_view text, long line);

}  // namespace h4
