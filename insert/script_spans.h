#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "insert/line_encoder.h"
#include "insert/script_reader.h"

namespace h4 {

// What a stretch of a script line is, for showing the script in colour.
enum class SpanKind {
  kDirective,    // .START-TEXT, .END-TEXT, .PTRLIST, .POINTER
  kLabel,        // a label line
  kComment,      // a line skipped as a comment (outside a block)
  kBlockMark,    // .TEXT or .ENDT
  kRawCode,      // a [$HH] code inside a text line
  kText,         // text the table encodes
  kUnencodable,  // error: a character the table cannot encode
  kMisplaced,    // error: text outside a block, where the insertion fails
  kLineTooLong,  // a text line's characters from the 254th on, read as a piece of their own
};

// True for the kinds that mark an error.
constexpr bool IsErrorSpan(SpanKind kind) {
  return kind == SpanKind::kUnencodable || kind == SpanKind::kMisplaced;
}

struct ScriptSpan {
  std::size_t start = 0;  // index in the line
  std::size_t length = 0;
  SpanKind kind = SpanKind::kText;

  friend bool operator==(const ScriptSpan&, const ScriptSpan&) = default;
};

// Classifies one whole line of a script as the text view holds it (no line
// end) under the block state `block`, which it then moves on as the
// insertion would (a .TEXT line inside, a .ENDT line outside). The line is
// trimmed and classified by the insertion's own rules (ClassifyLine), and a
// text line inside a block is walked by the encoder's own turns
// (EncodeTurn): raw codes, encoded text, and each character without a match
// as kUnencodable (a valid UTF-8 sequence as one span). Without `index` (no
// table loaded) nothing is kUnencodable. A text line longer than 253
// characters is split by the insertion's 254-character reads (a blank at the
// split is lost); its characters from the 254th on are also given as one
// kLineTooLong span, after the others. Spans come in order of their start,
// never overlap but for that last one, and leave out blanks at either end.
std::vector<ScriptSpan> ClassifyScriptLine(std::string_view line, BlockState& block,
                                           const EncodeIndex* index);

// The longest text line the insertion reads in one piece.
inline constexpr std::size_t kLongestTextLine = 253;

}  // namespace h4
