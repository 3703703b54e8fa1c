#include "ui/script_highlighter.h"

#include <string>

namespace h4 {

namespace {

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

ScriptHighlighter::ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  setObjectName(QStringLiteral("ScriptHighlighter"));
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
  set(SpanKind::kLineTooLong, ErrorFormat());
}

void ScriptHighlighter::SetIndex(const EncodeIndex* index) {
  index_ = index;
  rehighlight();
}

void ScriptHighlighter::highlightBlock(const QString& text) {
  // The view holds one byte per character; a character above 0xFF can be
  // no byte at all, so it stands here for a byte the table cannot encode.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    bytes.push_back(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '\x7F');
  }
  BlockState block =
      previousBlockState() == kInsideState ? BlockState::kInside : BlockState::kOutside;
  for (const ScriptSpan& span : ClassifyScriptLine(bytes, block, index_)) {
    setFormat(static_cast<int>(span.start), static_cast<int>(span.length), Format(span.kind));
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].unicode() > 0xFF) setFormat(static_cast<int>(i), 1, Format(SpanKind::kUnencodable));
  }
  setCurrentBlockState(block == BlockState::kInside ? kInsideState : kOutsideState);
}

}  // namespace h4
