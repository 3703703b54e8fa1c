#pragma once

#include <cstddef>
#include <string_view>

namespace h4 {

// The length of the valid UTF-8 sequence that starts text[at] (1 to 4), or
// 0 when none starts there: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate (U+D800 to U+DFFF) or a code above U+10FFFF.
// `codePoint` gets the character's code when the answer is not 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint);

// The length of the valid UTF-8 sequence `text` begins with when it is one
// of two to four bytes (a character beyond ASCII); 0 otherwise (ASCII, a
// stray byte, a broken or over-long sequence, an empty text).
std::size_t Utf8SequenceLength(std::string_view text);

// Whether all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// Whether `text` holds at least one valid UTF-8 character beyond ASCII (a
// sequence of two to four bytes): text written as UTF-8, not as single bytes.
bool HoldsUtf8Character(std::string_view text);

}  // namespace h4
