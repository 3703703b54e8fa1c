#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

#include "insert/line_encoder.h"
#include "insert/script_spans.h"
#include "table/table_encoding.h"

namespace h4 {

// Colours the script in the text view: directives, labels, comments,
// .TEXT/.ENDT and [$HH] codes each in their own style, and as errors the
// characters the table cannot encode, text outside a block and the part of
// a text line past its 253rd character. Which stretch is what comes from
// the core (ClassifyScriptLine); this only maps kinds to formats. Each
// line's block state (inside or outside a text block) is carried from line
// to line as the block's user state.
class ScriptHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit ScriptHighlighter(QTextDocument* document);

  // The table whose characters count as encodable; nullptr when none is
  // loaded (nothing is then marked as unencodable). Not owned; it must stay
  // valid until the next call. Colours the whole text again.
  void SetIndex(const EncodeIndex* index);

  // How the view's characters stand for the script's bytes (one byte per
  // character, or UTF-8). Colours the whole text again when it changes.
  void SetEncoding(TextEncoding encoding);

  // How the view marks the place of an insertion's warning: like an error,
  // in a colour of its own.
  static QTextCharFormat WarningFormat();

  // The format of a kind of stretch.
  const QTextCharFormat& Format(SpanKind kind) const {
    return formats_[static_cast<std::size_t>(kind)];
  }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  const EncodeIndex* index_ = nullptr;
  TextEncoding encoding_ = TextEncoding::kLatin1;
  std::array<QTextCharFormat, 9> formats_;
};

}  // namespace h4
