/*
 * Colours the script line by line. For each line Qt calls highlightBlock, which gets the line's
 * spans from ViewLineSpans and looks up each span's format in a table filled once by the
 * constructor. Whether a line starts inside a text block comes from the state stored with the line
 * before, so lines must be coloured from the top down.
 */
#include "ui/script_highlighter.h"

#include <string_view>

#include "app/view_text.h"

namespace h4 {

namespace {

// Both are zero or more, since Qt uses -1 for a line that has no state yet.
constexpr int kOutsideState = 0;
constexpr int kInsideState = 1;

QTextCharFormat Coloured(const QColor& colour, bool bold = false, bool italic = false) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (bold) format.setFontWeight(QFont::Bold);
  format.setFontItalic(italic);
  return format;
}

QTextCharFormat ErrorFormat() {
  QTextCharFormat format;
  format.setForeground(QColor(0xB0, 0x00, 0x00));
  format.setBackground(QColor(0xFF, 0xD8, 0xD8));
  format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  format.setUnderlineColor(Qt::red);
  return format;
}

}  // namespace

QTextCharFormat ScriptHighlighter::WarningFormat() {
  QTextCharFormat format;
  format.setBackground(QColor(0xFF, 0xF0, 0xB8));
  format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  format.setUnderlineColor(QColor(0xD0, 0x80, 0x00));
  return format;
}

ScriptHighlighter::ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  setObjectName(QStringLiteral("ScriptHighlighter"));
  // The kind's value is the index into `formats_`, so a new kind needs a larger array as well as a
  // `set` call here.
  const auto set = [this](SpanKind kind, const QTextCharFormat& format) {
    formats_[static_cast<std::size_t>(kind)] = format;
  };
  set(SpanKind::kDirective, Coloured(QColor(0x00, 0x00, 0xA0), true));
  set(SpanKind::kLabel, Coloured(QColor(0x80, 0x00, 0x80), true));
  set(SpanKind::kComment, Coloured(QColor(0x70, 0x70, 0x70), false, true));
  set(SpanKind::kBlockMark, Coloured(QColor(0x00, 0x70, 0x00), true));
  set(SpanKind::kRawCode, Coloured(QColor(0xA0, 0x50, 0x00)));
  set(SpanKind::kText, QTextCharFormat());
  set(SpanKind::kUnencodable, ErrorFormat());
  set(SpanKind::kMisplaced, ErrorFormat());
  // A long line's second piece is no fault in itself: where the split drops
  // or changes a character, the trial insertion's warning marks it.
  set(SpanKind::kLineTooLong, QTextCharFormat());
}

void ScriptHighlighter::SetIndex(const EncodeIndex* index) {
  // No shortcut for an unchanged pointer, unlike SetEncoding: a table changed behind the same
  // address is coloured anew too. The index must be set first, because rehighlight colours before
  // it returns.
  index_ = index;
  rehighlight();
}

void ScriptHighlighter::SetEncoding(TextEncoding encoding) {
  if (encoding == encoding_) return;
  encoding_ = encoding;
  rehighlight();
}

void ScriptHighlighter::highlightBlock(const QString& text) {
  // Qt's -1 before the first line counts as outside.
  BlockState block =
      previousBlockState() == kInsideState ? BlockState::kInside : BlockState::kOutside;
  const std::u16string_view line(reinterpret_cast<const char16_t*>(text.utf16()),
                                 static_cast<std::size_t>(text.size()));
  // Spans run from `from` up to but not including `to`, while setFormat takes a length: 3 to 8
  // becomes start 3, length 5.
  for (const ViewSpan& span : ViewLineSpans(line, encoding_, block, index_)) {
    setFormat(static_cast<int>(span.from), static_cast<int>(span.to - span.from),
              Format(span.kind));
  }
  // Set last, so that the next line starts from the state this one ends in. When the value differs
  // from the one stored before, Qt colours the next line again too, and so on down.
  setCurrentBlockState(block == BlockState::kInside ? kInsideState : kOutsideState);
}

}  // namespace h4
