#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace h4 {

// Where a text view holds characters that its encoding cannot write (above
// 0xFF in one byte per character, a lone surrogate in UTF-8): the first one,
// its line and column as an editor counts them (from 1, in the view's
// characters), and how many there are in all.
struct UnwritableText {
  std::int64_t line = 0;
  std::int64_t column = 0;
  // The first such character, as UTF-8 ("?" for a lone surrogate), and its
  // code.
  std::string character;
  std::uint32_t code = 0;
  std::int64_t count = 0;
};

// The content of the text view as Save TEXT DATA to a file writes it: the
// bytes, or nullopt when the view holds a character its encoding cannot
// write. Then `unwritable` says where, when the view's reader knows it.
struct TextViewBytes : std::optional<std::string> {
  using std::optional<std::string>::optional;
  TextViewBytes(std::optional<std::string> bytes)  // NOLINT: implicit, as an optional
      : std::optional<std::string>(std::move(bytes)) {}
  explicit TextViewBytes(UnwritableText where) : unwritable(std::move(where)) {}

  std::optional<UnwritableText> unwritable;
};

// The Log line of a view whose text cannot be written: "Error: TEXT data
// holds a character that is not a single byte.", then, when the place is
// known, " Line 3, column 7: '„' (U+201E); 2 such characters in all."
std::string TextNotSingleByteLine(const TextViewBytes& text);

}  // namespace h4
