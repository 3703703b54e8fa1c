/*
 * Finds and replaces text in UTF-16 and finds where a line starts. Both searches go through
 * MatchesAt, which compares unit by unit, folding case one unit to one, so a match is as long as
 * the needle. Positions count char16_t units, not characters.
 */
#include "app/text_search.h"

namespace h4 {

namespace {

// The lower-case form of `c` for matching without case.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0xC0) return c;
  // Latin-1: À to Þ, but the multiplication sign.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  // Latin Extended-A: upper and lower case side by side.
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) != 0 ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) != 0 ? c + 1 : c;
  // Greek and Cyrillic capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These capitals lie 80 below their small letters: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

bool MatchesAt(std::u16string_view text, std::u16string_view needle, std::size_t position,
               SearchOptions options) {
  // The order matters: position is tested before the subtraction, which would wrap around for a
  // larger one.
  if (needle.empty() || position > text.size() || text.size() - position < needle.size()) {
    return false;
  }
  for (std::size_t i = 0; i < needle.size(); ++i) {
    const char16_t a = text[position + i];
    const char16_t b = needle[i];
    if (a != b && (options.caseSensitive || Fold(a) != Fold(b))) return false;
  }
  return true;
}

// Searches from `from` to the end, then from the start up to it. For "ab" in "abcab" from 4, last
// is 3, so the first loop finds nothing and the second gives 0, marked true.
std::optional<TextMatch> FindNext(std::u16string_view text, std::u16string_view needle,
                                  std::size_t from, SearchOptions options) {
  if (needle.empty() || needle.size() > text.size()) return std::nullopt;
  const std::size_t last = text.size() - needle.size();
  for (std::size_t at = from; at <= last; ++at) {
    if (MatchesAt(text, needle, at, options)) return TextMatch{at, false};
  }
  for (std::size_t at = 0; at < from && at <= last; ++at) {
    if (MatchesAt(text, needle, at, options)) return TextMatch{at, true};
  }
  return std::nullopt;
}

ReplaceAllResult ReplaceAll(std::u16string_view text, std::u16string_view needle,
                            std::u16string_view replacement, SearchOptions options) {
  ReplaceAllResult result{std::u16string(), 0};
  if (needle.empty()) {
    result.text = text;
    return result;
  }
  result.text.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (MatchesAt(text, needle, at, options)) {
      result.text += replacement;
      // Matches do not overlap and replacements are not searched: "aa" to "b" in "aaa" gives "ba",
      // count 1.
      at += needle.size();
      ++result.count;
    } else {
      result.text.push_back(text[at++]);
    }
  }
  return result;
}

std::size_t LineStart(std::u16string_view text, long line) {
  std::size_t start = 0;
  for (long n = 1; n < line; ++n) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != 0x2028 && text[end] != 0x2029) {
      ++end;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return start;
}

}  // namespace h4
