#include "ui/workbench.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "common/hex_field.h"
#include "common/output_target.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "ui/main_window.h"
#include "ui/script_highlighter.h"
#include "ui/status_bar.h"
#include "ui/text_view_bytes.h"

namespace h4 {

namespace {

// The view's content as the bytes the insertion would read from its file:
// lines joined by CR LF, one byte per character. A character above 0xFF,
// which cannot be saved, stands as a byte of no table's (0x7F) meanwhile.
std::string ViewBytes(const QString& rawText) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(rawText.size()) + 64);
  for (const QChar c : rawText) {
    const char16_t code = c.unicode();
    if (code == QChar::ParagraphSeparator || code == QChar::LineSeparator) {
      bytes += "\r\n";
    } else {
      bytes.push_back(code <= 0xFF ? static_cast<char>(code) : '\x7F');
    }
  }
  return bytes;
}

// The same in the view's encoding, as Save TEXT DATA would write them.
std::string ViewBytesFor(const QString& rawText, TextEncoding encoding) {
  if (TextViewBytes bytes = BytesFromViewText(rawText, encoding)) return std::move(*bytes);
  return ViewBytes(rawText);
}

// The number of the Log's last line; -1 when the Log is empty.
int LastLogLine(const QPlainTextEdit& log) {
  return log.document()->isEmpty() ? -1 : log.document()->blockCount() - 1;
}

}  // namespace

Workbench::Workbench(TForm1& form, WindowLayer& window)
    : QObject(&form),
      form_(form),
      window_(window),
      statusBar_(new TextStatusBar(&form)),
      highlighter_(new ScriptHighlighter(form.vmText->document())),
      roomTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("Workbench"));
  form.setStatusBar(statusBar_);
  roomTimer_->setObjectName(QStringLiteral("RoomTimer"));
  roomTimer_->setSingleShot(true);
  roomTimer_->setInterval(kPauseMs);
  connect(roomTimer_, &QTimer::timeout, this, &Workbench::RecomputeRoom);
  connect(form.vmText, &QPlainTextEdit::textChanged, this, &Workbench::TextChanged);
  connect(form.vmText, &QPlainTextEdit::cursorPositionChanged, this, &Workbench::ShowCursor);
  form.Log->viewport()->installEventFilter(this);
  AfterCommand();
  ShowCursor();
}

void Workbench::AfterCommand() {
  statusBar_->ShowFiles(form_.RomImage, form_.CharTable);
  statusBar_->ShowEncoding(form_.ViewEncoding);
  highlighter_->SetEncoding(form_.ViewEncoding);
  TableMaybeChanged();
  RecomputeRoom();
}

void Workbench::TableMaybeChanged() {
  const CharTable& table = form_.CharTable;
  if (index_ && table.TablePath == table_.TablePath && table.DecodeTable == table_.DecodeTable &&
      table.EncodeTable == table_.EncodeTable) {
    return;
  }
  table_ = table;
  if (table.TablePath.empty()) {
    index_.reset();
    highlighter_->SetIndex(nullptr);
  } else {
    index_.emplace(table);
    highlighter_->SetIndex(&*index_);
  }
}

void Workbench::TextChanged() {
  ClearMark();
  roomTimer_->start();
}

void Workbench::RecomputeRoom() {
  roomTimer_->stop();
  if (!index_) index_.emplace(form_.CharTable);
  measure_ = MeasureRoom(form_.RomImage, form_.CharTable, *index_, form_.PtrListOffset,
                         ViewBytesFor(form_.vmText->document()->toRawText(), form_.ViewEncoding));
  statusBar_->ShowRoom(RoomMeterText(measure_));
  MarkWarnings();
  ShowCursor();
}

void Workbench::ShowCursor() {
  const QTextCursor cursor = form_.vmText->textCursor();
  const int line = cursor.blockNumber() + 1;
  statusBar_->ShowCursor(line, cursor.positionInBlock() + 1);
  statusBar_->ShowStringLength(measure_.state == RoomMeasure::State::kMeasured
                                   ? StringLengthAtLine(measure_.report, line)
                                   : std::nullopt);
}

void Workbench::AfterInsertion(const std::vector<InsertFileReport>& reports) {
  if (reports.empty() || !reports.back().failure) return;
  const InsertFileReport& failed = reports.back();
  const InsertFailure& failure = *failed.failure;
  if (failure.line <= 0) return;

  // Nothing is logged after a failed file: its lines are the Log's last
  // ones, its "Inserting" line, the failure's own lines and the undo line.
  QPlainTextEdit& log = *form_.Log;
  const int first = LastLogLine(log) - static_cast<int>(failed.failureLog.size()) - 1;
  window_.AppendLog(FailureLine(failed.path, failure));
  const int last = LastLogLine(log);
  for (int n = std::max(first, 0); n <= last; ++n) {
    places_[n] = {log.document()->findBlockByNumber(n).text(), failed.path, failure.line,
                  failure.column};
  }
  JumpTo(failed.path, failure.line, failure.column);
}

bool Workbench::JumpTo(const std::string& path, std::int64_t line, std::int64_t column) {
  // The view's own text, inserted as it stands, or the file the view holds.
  if (path != kTextViewName && path != form_.TextView.TextPath &&
      !SameExistingFile(path, form_.TextView.TextPath)) {
    return false;
  }
  QPlainTextEdit& view = *form_.vmText;
  const QTextBlock block = view.document()->findBlockByNumber(static_cast<int>(line - 1));
  if (!block.isValid()) return false;
  QTextCursor cursor(block);
  const int offset = static_cast<int>(std::min<std::int64_t>(column - 1, block.length() - 1));
  cursor.setPosition(block.position() + std::max(offset, 0));
  view.setTextCursor(cursor);
  view.centerCursor();

  QTextEdit::ExtraSelection mark;
  mark.format.setBackground(QColor(0xFF, 0xE0, 0xA0));
  mark.format.setProperty(QTextFormat::FullWidthSelection, true);
  mark.cursor = QTextCursor(block);
  jumpMark_ = mark;
  markedLine_ = static_cast<int>(line);
  ShowMarks();
  view.setFocus();
  return true;
}

void Workbench::ClearMark() {
  if (markedLine_ == 0) return;
  markedLine_ = 0;
  jumpMark_.reset();
  ShowMarks();
}

void Workbench::MarkWarnings() {
  warningMarks_.clear();
  if (measure_.state == RoomMeasure::State::kMeasured ||
      measure_.state == RoomMeasure::State::kNoScript) {
    QTextDocument& document = *form_.vmText->document();
    for (const InsertWarning& warning : measure_.report.warnings) {
      if (warning.line <= 0) continue;
      const QTextBlock block = document.findBlockByNumber(static_cast<int>(warning.line - 1));
      if (!block.isValid()) continue;
      // The warning's characters: a raw code's five, or the rest of the line.
      const int from = static_cast<int>(
          std::clamp<std::int64_t>(warning.column - 1, 0, std::max(block.length() - 1, 0)));
      const int to = warning.kind == InsertWarningKind::kLooseRawCode
                         ? std::min(from + static_cast<int>(kRawCodeWidth), block.length() - 1)
                         : block.length() - 1;
      QTextEdit::ExtraSelection mark;
      mark.format = ScriptHighlighter::WarningFormat();
      mark.cursor = QTextCursor(block);
      mark.cursor.setPosition(block.position() + from);
      mark.cursor.setPosition(block.position() + std::max(to, from + 1), QTextCursor::KeepAnchor);
      warningMarks_.push_back(mark);
    }
  }
  ShowMarks();
}

void Workbench::ShowMarks() {
  QList<QTextEdit::ExtraSelection> marks;
  if (jumpMark_) marks.push_back(*jumpMark_);
  marks += warningMarks_;
  form_.vmText->setExtraSelections(marks);
}

std::vector<int> Workbench::WarningLines() const {
  std::vector<int> lines;
  for (const QTextEdit::ExtraSelection& mark : warningMarks_) {
    lines.push_back(mark.cursor.block().blockNumber() + 1);
  }
  return lines;
}

bool Workbench::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == form_.Log->viewport()) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const int n = form_.Log->cursorForPosition(at).blockNumber();
    const auto place = places_.find(n);
    // A Log cleared since holds other lines under the same numbers.
    if (place != places_.end() &&
        form_.Log->document()->findBlockByNumber(n).text() == place->second.logLine) {
      JumpTo(place->second.path, place->second.line, place->second.column);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace h4
