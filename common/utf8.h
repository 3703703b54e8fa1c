#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace h4 {

// How many bytes a UTF-8 sequence that begins with `lead` has: 1 for ASCII
// (00 to 7F), 2 for C2 to DF, 3 for E0 to EF, 4 for F0 to F4; 0 for a byte
// that cannot begin one (a continuation byte 80 to BF, C0, C1, F5 to FF).
// The byte alone decides: whether the bytes after it complete the sequence
// is Utf8SequenceAt's question.
constexpr std::size_t Utf8LeadLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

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

// Appends the UTF-8 bytes of `code` (one to four) to `bytes`; `code` is a
// character's code, not a surrogate, at most U+10FFFF.
void AppendUtf8(std::string& bytes, char32_t code);

// A Log line's, a question's or a message's bytes as UTF-8 text, as every
// frontend shows them: the bytes themselves where they are valid UTF-8 (a
// file's name), else each byte the character of its code (Latin-1), so that
// no byte is lost from what the user reads. A UTF-8 byte-order mark at the
// very start is dropped, as the decoders that show the text drop it.
std::string LogTextUtf8(std::string_view bytes);

}  // namespace h4
