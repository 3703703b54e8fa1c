/*
 * Colours each line by turning its characters into bytes, having ClassifyScriptLine divide those
 * into spans, and mapping the spans back to characters. The index and the encoding apply to all
 * lines, so a change of either colours the whole text again. Whether a line ends inside a text
 * block is kept as its block state, where the call for the next line finds it; Qt goes on to the
 * next line by itself when that state changes.
 */
#include "ui/script_highlighter.h"

#include <string>
#include <vector>

namespace h4 {

namespace {

// Qt reports -1 for the line before the first, so highlightBlock tests for kInsideState and takes
// any other value as outside.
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
  // The kind's value is the index into formats_, whose nine places match the nine kinds set below;
  // a further kind needs a larger array.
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

// Colours again even when the pointer is the same, so a table changed in place shows too.
void ScriptHighlighter::SetIndex(const EncodeIndex* index) {
  index_ = index;
  rehighlight();
}

void ScriptHighlighter::SetEncoding(TextEncoding encoding) {
  if (encoding == encoding_) return;
  encoding_ = encoding;
  rehighlight();
}

void ScriptHighlighter::highlightBlock(const QString& text) {
  // The line's bytes as the insertion reads them, and for each byte the
  // character it belongs to. One byte per character: a character above 0xFF
  // can be no byte at all, so it stands for a byte the table cannot encode.
  // UTF-8: each character's bytes; a lone surrogate from U+DC80 to U+DCFF is
  // the byte that was not valid UTF-8.
  std::string bytes;
  // In UTF-8 "éA" gives the bytes C3 A9 41 and the character positions 0, 0, 1.
  std::vector<int> characterOf;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  characterOf.reserve(static_cast<std::size_t>(text.size()));
  const auto add = [&](char byte, qsizetype character) {
    bytes.push_back(byte);
    characterOf.push_back(static_cast<int>(character));
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t code = text[i].unicode();
    if (encoding_ == TextEncoding::kLatin1) {
      add(code <= 0xFF ? static_cast<char>(code) : '\x7F', i);
      continue;
    }
    if (code >= 0xDC80 && code <= 0xDCFF) {
      // U+DC80 gives 0x80 and U+DCFF gives 0xFF.
      add(static_cast<char>(code - 0xDC00), i);
      continue;
    }
    char32_t point = code;
    // All bytes of a surrogate pair belong to its first half. The second half is skipped, so it is
    // not taken for a stray byte, and the character after it starts two positions on, which lets a
    // span cover both halves.
    const qsizetype first = i;
    if (QChar::isHighSurrogate(code) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      point = QChar::surrogateToUcs4(code, text[i + 1].unicode());
      ++i;
    }
    const QByteArray utf8 = QString::fromUcs4(&point, 1).toUtf8();
    for (const char byte : utf8) add(byte, first);
  }
  // A span may end just past the last byte, which has no entry; the text's length then serves as
  // its end.
  const auto character = [&](std::size_t byte) {
    return byte < characterOf.size() ? characterOf[byte] : static_cast<int>(text.size());
  };
  BlockState block =
      previousBlockState() == kInsideState ? BlockState::kInside : BlockState::kOutside;
  // The block variable goes in with the state at the line's start; what it holds after this call
  // is stored below for the next line.
  for (const ScriptSpan& span : ClassifyScriptLine(bytes, block, index_)) {
    const int from = character(span.start);
    setFormat(from, character(span.start + span.length) - from, Format(span.kind));
  }
  // The table may know the substitute byte 0x7F, or no table may be loaded, so these characters
  // are marked whatever the spans said. This must follow the loop above, because a later setFormat
  // replaces an earlier one.
  if (encoding_ == TextEncoding::kLatin1) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i].unicode() > 0xFF) {
        setFormat(static_cast<int>(i), 1, Format(SpanKind::kUnencodable));
      }
    }
  }
  setCurrentBlockState(block == BlockState::kInside ? kInsideState : kOutsideState);
}

}  // namespace h4
