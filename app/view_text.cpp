/*
 * Turns script bytes into the UTF-16 text of the view and back, and finds lines, columns and
 * coloured spans in that text. Two writers go back to bytes: the strict one gives up at a
 * character it cannot write, while the trial one puts 0x7F there and goes on. Both must agree with
 * the test for unwritable characters, since error positions and marks rest on it. Nothing is kept
 * between calls; the only state carried from line to line is the block state that the caller
 * passes in.
 */
#include "app/view_text.h"

#include "common/utf8.h"

namespace h4 {

namespace {

// Only bytes from 0x80 up are escaped, so the units in use are U+DC80 to U+DCFF: byte 0xE9 shows
// as U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Codes from 0x10000 up need two units. U+1F600 leaves 0xF600 after the subtraction; its high bits
// 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
void PutUtf16(std::u16string& text, char32_t code) {
  if (code < 0x10000) {
    text.push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

// Characters of a UTF-8 file that the view shows as their bytes (each as
// U+DC00 + b, as a byte of no valid sequence), as a text box would not keep
// them: U+2028 and U+2029, which the view takes for line breaks and which
// would come back as CR LF; and a byte-order mark at the very start, which
// text boxes drop. So they come back byte for byte.
bool KeptAsBytes(char32_t code, std::size_t at) {
  // U+FEFF past offset 0 is shown as an ordinary character.
  return code == 0x2028 || code == 0x2029 || (code == 0xFEFF && at == 0);
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == 0x2028 || c == 0x2029; }

// Appends the trial bytes of the character at text[i] (a surrogate pair is
// one character); returns how many units it took.
std::size_t PutTrialBytes(std::u16string_view text, std::size_t i, TextEncoding encoding,
                          std::string& bytes) {
  const char16_t c = text[i];
  if (encoding == TextEncoding::kLatin1) {
    bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '\x7F');
    return 1;
  }
  // Both halves are taken together, or a low half such as U+DC80 would be read next as an escaped
  // byte. 0xD83D 0xDC80 gives U+1F480.
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    AppendUtf8(bytes,
               0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
    return 2;
  }
  // Tested before the lone surrogates, because the escapes are low surrogates themselves.
  if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
    bytes.push_back(static_cast<char>(c - kEscapeBase));
  } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
    bytes.push_back('\x7F');
  } else {
    AppendUtf8(bytes, c);
  }
  return 1;
}

}  // namespace

std::u16string ViewTextOfBytes(std::string_view bytes, TextEncoding encoding) {
  std::u16string text;
  // Enough for either encoding: no sequence yields more units than it has bytes, and four bytes
  // make two units.
  text.reserve(bytes.size());
  if (encoding == TextEncoding::kLatin1) {
    // The cast keeps a byte such as 0xE9 from being sign-extended to 0xFFE9 where char is signed.
    for (const char b : bytes) text.push_back(static_cast<unsigned char>(b));
    return text;
  }
  // Shows each byte of the stretch as its own unit: E2 80 A8, the bytes of U+2028, become U+DCE2
  // U+DC80 U+DCA8.
  const auto escape = [&](std::size_t at, std::size_t length) {
    for (std::size_t i = at; i < at + length; ++i) {
      text.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
    }
  };
  char32_t code = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, at, code);
    if (length == 0) {
      // Never ASCII: every byte below 0x80 is a valid sequence.
      escape(at, 1);
      // Moves on by one byte only, so a valid sequence right after a stray byte is still found.
      ++at;
    } else if (KeptAsBytes(code, at)) {
      escape(at, length);
      at += length;
    } else {
      PutUtf16(text, code);
      at += length;
    }
  }
  return text;
}

std::optional<std::string> BytesOfViewText(std::u16string_view text, TextEncoding encoding) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Tested before the encoding, or U+2028 and U+2029 would be refused as above 0xFF in one byte
    // per character.
    if (c == u'\n' || c == 0x2028 || c == 0x2029) {
      bytes += "\r\n";
    } else if (encoding == TextEncoding::kLatin1) {
      if (c > 0xFF) return std::nullopt;
      bytes.push_back(static_cast<char>(c));
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(bytes,
                 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      bytes.push_back(static_cast<char>(c - kEscapeBase));
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      return std::nullopt;
    } else {
      AppendUtf8(bytes, c);
    }
  }
  return bytes;
}

// Tries the strict conversion first and walks the text a second time only when that fails, to find
// the place. Lines and columns count from 1, and columns count UTF-16 units.
TextViewBytes ViewTextBytes(std::u16string_view text, TextEncoding encoding) {
  std::optional<std::string> bytes = BytesOfViewText(text, encoding);
  if (bytes) return TextViewBytes(std::move(bytes));
  UnwritableText where;
  std::int64_t line = 1;
  std::int64_t column = 1;
  for (std::size_t i = 0; i < text.size(); ++i, ++column) {
    const char16_t c = text[i];
    if (IsLineBreak(c)) {
      ++line;
      // The loop's increment makes this 1 for the first character of the next line.
      column = 0;
      continue;
    }
    // A pair of surrogates is one character in UTF-8, two columns of the view.
    if (encoding == TextEncoding::kUtf8 && IsHighSurrogate(c) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      // Without this step both halves would be counted as unwritable, as the test below sees one
      // unit at a time. In one byte per character the halves do reach it and count as two.
      ++i;
      ++column;
      continue;
    }
    if (!IsUnwritableViewCharacter(c, encoding)) continue;
    // The count rises for every unwritable unit, but only the first gets past this line to record
    // its place.
    if (where.count++ > 0) continue;
    where.line = line;
    where.column = column;
    where.code = c;
    where.character = IsHighSurrogate(c) || IsLowSurrogate(c)
                          ? std::string("?")
                          : BytesOfViewText(std::u16string_view(&c, 1), TextEncoding::kUtf8)
                                .value_or(std::string("?"));
  }
  return TextViewBytes(std::move(where));
}

std::optional<EncodingSwitch> SwitchViewEncoding(std::u16string_view text, TextEncoding from,
                                                 TextEncoding to, WindowLayer& window) {
  if (from == to) return EncodingSwitch{};
  const std::optional<std::string> bytes = BytesOfViewText(text, from);
  if (!bytes) {
    window.AppendLog(std::string("Error: The text holds a character that ") +
                     (from == TextEncoding::kUtf8 ? "UTF-8" : "one byte per character") +
                     " cannot save; the text encoding was not switched.");
    return std::nullopt;
  }
  // A text that `to` cannot write gives nullopt, which equals no bytes, so it is decoded anew. In
  // one byte per character, U+00E9 is the byte E9, but C3 A9 in UTF-8; the switch therefore shows
  // E9 as U+DCE9.
  if (bytes->empty() || BytesOfViewText(text, to) == bytes) return EncodingSwitch{};
  return EncodingSwitch{ViewTextOfBytes(*bytes, to)};
}

std::string TrialBytesOfViewText(std::u16string_view text, TextEncoding encoding) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size();) {
    // A run of ASCII characters other than LF is its bytes in either
    // encoding: copied in one go (the room meter turns the whole view into
    // bytes at each pause in typing).
    const char16_t* const from = text.data() + i;
    const std::size_t left = text.size() - i;
    std::size_t run = 0;
    while (run < left && from[run] < 0x80 && from[run] != u'\n') ++run;
    if (run > 0) {
      const std::size_t at = bytes.size();
      bytes.resize(at + run);
      char* const to = bytes.data() + at;
      for (std::size_t k = 0; k < run; ++k) to[k] = static_cast<char>(from[k]);
      i += run;
      continue;
    }
    if (IsLineBreak(text[i])) {
      bytes += "\r\n";
      ++i;
    } else {
      i += PutTrialBytes(text, i, encoding, bytes);
    }
  }
  return bytes;
}

// U+DC80 to U+DCFF pass in UTF-8, where they stand for raw bytes, but not in one byte per
// character, where they are simply above 0xFF.
bool IsUnwritableViewCharacter(char16_t c, TextEncoding encoding) {
  if (encoding == TextEncoding::kLatin1) return c > 0xFF;
  return (IsHighSurrogate(c) || IsLowSurrogate(c)) &&
         !(c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF);
}

ViewLineBytes BytesOfViewLine(std::u16string_view line, TextEncoding encoding) {
  ViewLineBytes result;
  result.characters = static_cast<std::int64_t>(line.size());
  result.bytes.reserve(line.size());
  result.characterOf.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t before = result.bytes.size();
    const std::size_t units = PutTrialBytes(line, i, encoding, result.bytes);
    // Each byte just added gets the index of its character's first unit. In UTF-8, U+00E9 followed
    // by "a" gives three bytes mapped to 0, 0, 1.
    result.characterOf.insert(result.characterOf.end(), result.bytes.size() - before,
                              static_cast<std::int64_t>(i));
    i += units;
  }
  return result;
}

// The results point into `text`, which must outlive them. An empty text gives one empty line, and
// a break at the end gives an empty last line.
std::vector<std::u16string_view> SplitViewLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  const char16_t* const units = text.data();
  std::size_t from = 0;
  // Runs one step past the end so that the last line is added without a break after it.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsLineBreak(units[i])) continue;
    std::u16string_view line = text.substr(from, i - from);
    if (i < text.size() && text[i] == u'\n' && !line.empty() && line.back() == u'\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    from = i + 1;
  }
  return lines;
}

std::vector<ViewSpan> ViewLineSpans(std::u16string_view line, TextEncoding encoding,
                                    BlockState& block, const EncodeIndex* index) {
  const ViewLineBytes bytes = BytesOfViewLine(line, encoding);
  std::vector<ViewSpan> spans;
  // A span's end is looked up as the byte after it, which gives the start of the next character,
  // or the line's length at the end of the line.
  for (const ScriptSpan& span : ClassifyScriptLine(bytes.bytes, block, index)) {
    spans.push_back(
        {bytes.CharacterAt(span.start), bytes.CharacterAt(span.start + span.length), span.kind});
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (IsUnwritableViewCharacter(line[i], encoding)) {
      const auto at = static_cast<std::int64_t>(i);
      spans.push_back({at, at + 1, SpanKind::kUnencodable});
    }
  }
  return spans;
}

}  // namespace h4
