/*
 * Decodes, checks and writes UTF-8, and turns arbitrary bytes into text fit for the Log.
 * Utf8SequenceAt holds the decoding rules, and the validity, search and length functions rest on
 * it, so a change there reaches them all. AppendUtf8 goes the other way, from a code to bytes.
 */
#include "common/utf8.h"

namespace h4 {

// Returns the sequence's length, or 0 when it is malformed, leaving `codePoint` untouched then.
// `at` must lie inside `text`, since the lead byte is read unchecked.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = Utf8LeadLength(lead);
  if (length == 0) return 0;
  if (length == 1) {
    codePoint = lead;
    return 1;
  }
  // The lead byte's bits of the code (5, 4 or 3 of them), and the smallest
  // code each length may hold: below it the form is overlong.
  char32_t code = lead & (0x7Fu >> length);
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t smallest = kSmallest[length];
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // E0 9F BF decodes to 0x7FF, below the 0x800 that three bytes must reach, so it is refused; so
  // are surrogates and codes past U+10FFFF.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  codePoint = code;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool HoldsUtf8Character(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes below 0xC2 are ASCII, continuation bytes, or leads of overlong forms only, so none can
    // begin a multi-byte character.
    if (static_cast<unsigned char>(text[at]) < 0xC2) continue;
    if (Utf8SequenceAt(text, at, code) > 1) return true;
  }
  return false;
}

std::size_t Utf8SequenceLength(std::string_view text) {
  // ASCII gives 0 as malformed bytes do: only multi-byte sequences count.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return 0;
  char32_t code = 0;
  return Utf8SequenceAt(text, 0, code);
}

// The code is not checked: a surrogate would be written as three bytes that Utf8SequenceAt
// refuses.
void AppendUtf8(std::string& bytes, char32_t code) {
  if (code < 0x80) {
    bytes.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
    bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
    bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
    bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string LogTextUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string text;
  text.reserve(bytes.size() * 2);
  // One bad sequence makes every byte its own character, U+0000 to U+00FF: E9 becomes C3 A9.
  // Without the cast, a negative char would turn into a huge code.
  for (const char byte : bytes) AppendUtf8(text, static_cast<unsigned char>(byte));
  return text;
}

}  // namespace h4
