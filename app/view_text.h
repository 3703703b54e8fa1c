#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/view_bytes.h"
#include "common/window_layer.h"
#include "insert/line_encoder.h"
#include "insert/script_spans.h"
#include "table/table_encoding.h"

namespace h4 {

// The text view holds bytes. These two turn a script's bytes into the text
// the view shows and back, in the view's encoding, as UTF-16 (the text of Qt
// and of a web page alike).
//
// One byte per character: byte b shows as the character with code b, so
// every byte string round-trips.
// UTF-8: each valid sequence shows as its character. A byte that begins no
// valid sequence shows as the lone surrogate U+DC00 + b (U+DC80 to U+DCFF,
// which no valid text holds), and is written back as that byte, so a file
// that is not all UTF-8 still saves exactly as it was loaded. The same goes
// for the bytes of U+2028 and U+2029 (which the view would take for line
// breaks, saved as CR LF) and of a byte-order mark at the very start (which
// text boxes drop): they come back as they were.
//
// CR and LF stay in the result as they are; the view splits lines at them.
std::u16string ViewTextOfBytes(std::string_view bytes, TextEncoding encoding);

// The bytes Save TEXT DATA to a file writes for the view's text `text`.
// Every line break (LF, U+2028 or U+2029, the paragraph separator that Qt's
// documents hold between lines) becomes CR LF. Every other character becomes
// its byte (one byte per character) or its UTF-8 sequence. nullopt when a
// character cannot be written: above 0xFF in one byte per character, or a
// lone surrogate other than U+DC80 to U+DCFF in UTF-8.
std::optional<std::string> BytesOfViewText(std::u16string_view text, TextEncoding encoding);

// BytesOfViewText's bytes as the view's reader gives them: when a character
// cannot be written, where the first one is and how many there are
// (TextViewBytes::unwritable), for the Log line that refuses the text.
TextViewBytes ViewTextBytes(std::u16string_view text, TextEncoding encoding);

// The view's encoding switched from `from` to `to` (the Text encoding menu,
// a table that calls for the other encoding): the view shows the same bytes
// the other way. The text `text` shown in `from` is read as its bytes
// (BytesOfViewText); when it holds a character `from` cannot write, its
// bytes are not known and no encoding could show them: logs "Error: The text
// holds a character that one byte per character (or UTF-8) cannot save; the
// text encoding was not switched." and returns nullopt. Otherwise returns
// the text to show in `to`: nullopt in `text` when it stays as it is (the
// same bytes read the same either way, ASCII say, or the encodings are the
// same), so the view keeps its undo history and cursor.
struct EncodingSwitch {
  std::optional<std::u16string> text;
};
[[nodiscard]] std::optional<EncodingSwitch> SwitchViewEncoding(std::u16string_view text,
                                                               TextEncoding from, TextEncoding to,
                                                               WindowLayer& window);

// The bytes the insertion is tried on, for the room meter and the marks, as
// the text stands while the user types: those of BytesOfViewText, but a
// character that cannot be written (above 0xFF in one byte per character, a
// lone surrogate in UTF-8) stands as 0x7F, a byte no table encodes, so that
// the rest of the text is still measured as it would be saved.
std::string TrialBytesOfViewText(std::u16string_view text, TextEncoding encoding);

// Whether the view's character `c` is one that TrialBytesOfViewText cannot
// write and shows as 0x7F.
bool IsUnwritableViewCharacter(char16_t c, TextEncoding encoding);

// One line of the view (no line break in it) as TrialBytesOfViewText gives
// its bytes, with the character (UTF-16 unit, from 0) each byte comes from:
// how a column counted in bytes, as the insertion and the companion count
// it, is found in the view.
struct ViewLineBytes {
  std::string bytes;
  std::vector<std::int64_t> characterOf;
  std::int64_t characters = 0;

  // The character of byte `byte` (from 0); past the last byte, the line's
  // end.
  std::int64_t CharacterAt(std::size_t byte) const {
    return byte < characterOf.size() ? characterOf[byte] : characters;
  }
  // The view's column (from 1) of the byte column `column` (from 1).
  std::int64_t ViewColumn(std::int64_t column) const {
    return CharacterAt(static_cast<std::size_t>(column > 1 ? column - 1 : 0)) + 1;
  }
};
ViewLineBytes BytesOfViewLine(std::u16string_view line, TextEncoding encoding);

// The view's lines, split where TrialBytesOfViewText puts CR LF (LF, U+2028,
// U+2029); a CR before an LF is not part of its line.
std::vector<std::u16string_view> SplitViewLines(std::u16string_view text);

// A stretch of one view line, in the view's characters (from 0, `to` past
// the last), and what it is.
struct ViewSpan {
  std::int64_t from = 0;
  std::int64_t to = 0;
  SpanKind kind = SpanKind::kText;
};

// The colours of one line of the view, as the window and the page show
// them: the core's reading of its bytes (ClassifyScriptLine, `block` carried
// from line to line, `index` null without a table), then each character the
// view's encoding cannot write, as kUnencodable. A later span of a place
// outranks an earlier one.
std::vector<ViewSpan> ViewLineSpans(std::u16string_view line, TextEncoding encoding,
                                    BlockState& block, const EncodeIndex* index);

}  // namespace h4
