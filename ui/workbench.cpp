/*
 * Tries the view's text against the loaded image and table, and shows the room in the status bar
 * and the errors and warnings as marks in the text. An edit starts roomTimer_, whose timeout runs
 * RecomputeRoom; SessionChanged runs it at once for a command. The result stays in trial_, from
 * which MarkTrial and ShowCursor take what they show. After a failed insertion, AfterInsertion
 * adds a Log line and JumpTo goes to the place; a double click in the Log takes the same path
 * through the event filter.
 */
#include "ui/workbench.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <string_view>

#include "app/text_view.h"
#include "app/view_text.h"
#include "common/hex_field.h"
#include "common/output_target.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "ui/main_window.h"
#include "ui/qt_window_layer.h"
#include "ui/script_highlighter.h"
#include "ui/script_view.h"
#include "ui/status_bar.h"

namespace h4 {

namespace {}  // namespace

Workbench::Workbench(TForm1& form, Session& session, WindowLayer& window)
    : QObject(&form),
      form_(form),
      session_(session),
      window_(window),
      statusBar_(new TextStatusBar(&form)),
      highlighter_(new ScriptHighlighter(form.vmText->document())),
      roomTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("Workbench"));
  form.setStatusBar(statusBar_);
  roomTimer_->setObjectName(QStringLiteral("RoomTimer"));
  roomTimer_->setSingleShot(true);
  // No pause: the next turn of the event loop with no input waiting.
  roomTimer_->setInterval(0);
  connect(roomTimer_, &QTimer::timeout, this, &Workbench::RecomputeRoom);
  connect(form.vmText, &QPlainTextEdit::textChanged, this, &Workbench::TextChanged);
  connect(form.vmText, &QPlainTextEdit::cursorPositionChanged, this, &Workbench::ShowCursor);
  // A text edit's mouse and tooltip events arrive at its viewport, so a filter on the edit itself
  // would miss them.
  form.Log->viewport()->installEventFilter(this);
  form.vmText->viewport()->installEventFilter(this);
  // kTable and kEncoding both call for a trial, so the first one runs here. Its TrialMeasured goes
  // out before a listener can connect.
  SessionChanged(Change::kImageFile | Change::kTable | Change::kEncoding);
  ShowCursor();
}

void Workbench::SessionChanged(Changes changes) {
  if (changes.Any(Change::kImageFile | Change::kTable)) ShowFiles();
  if (changes.Any(Change::kEncoding)) {
    statusBar_->ShowEncoding(session_.ViewEncoding);
    highlighter_->SetEncoding(session_.ViewEncoding);
  }
  if (changes.Any(Change::kTable)) highlighter_->SetIndex(session_.Index());
  // The trial reads the image's bytes, the table, the view's text in its
  // encoding and the run's pointer list; not which file the image is. Text
  // typed and not measured yet is measured with the command.
  if (roomTimer_->isActive() ||
      changes.Any(Change::kImageBytes | Change::kTable | Change::kViewText | Change::kEncoding |
                  Change::kPointerList)) {
    RecomputeRoom();
  }
}

void Workbench::ShowFiles() { statusBar_->ShowFiles(session_.RomImage, session_.CharTable); }

void Workbench::TextChanged() {
  // The jump mark describes the text as it was when the insertion failed, so the first edit
  // removes it. The trial's marks stay until the next trial replaces them.
  ClearMark();
  roomTimer_->start();
}

void Workbench::RecomputeRoom() {
  // Without this, a trial run by a command would be repeated when the waiting timer fires.
  roomTimer_->stop();
  ++trialsRun_;
  const QString raw = form_.vmText->document()->toRawText();
  trial_ =
      TryViewText(session_.RomImage, session_.CharTable, session_.Index(), session_.PtrListOffset,
                  std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()),
                                      static_cast<std::size_t>(raw.size())),
                  session_.ViewEncoding, preview_, session_.Glossary());
  statusBar_->ShowRoom(trial_.room);
  MarkTrial();
  // The string length in the bar comes from the new report, so it is refreshed although the cursor
  // has not moved.
  ShowCursor();
  // Emitted last, so that receivers find trial_, the bar and the marks already up to date.
  emit TrialMeasured();
}

void Workbench::ShowCursor() {
  const QTextCursor cursor = form_.vmText->textCursor();
  // Blocks and positions count from 0, the bar from 1: the start of the document shows as 1, 1.
  const int line = cursor.blockNumber() + 1;
  statusBar_->ShowCursor(line, cursor.positionInBlock() + 1);
  // The report is read only after a completed measurement; in any other state no length is passed
  // on.
  statusBar_->ShowStringLength(trial_.measure.state == RoomMeasure::State::kMeasured
                                   ? StringLengthAtLine(trial_.measure.report, line)
                                   : std::nullopt);
}

void Workbench::AfterInsertion(const std::vector<InsertFileReport>& reports) {
  // Each report line of the Log keeps its place (ReportLineAt): a double
  // click on it goes there. A failure with a place adds its line in the
  // form editors read, and the cursor goes to it.
  if (reports.empty() || !reports.back().failure) return;
  // The last report alone decides whether there is a failure to show.
  const InsertFileReport& failed = reports.back();
  const InsertFailure& failure = *failed.failure;
  // A line of 0 or less means the failure has no place in a script, so neither the Log line nor
  // the jump follows.
  if (failure.line <= 0) return;
  // Path, line and column travel with the text, so that a later double click can make the same
  // jump.
  window_.AppendReportLine({LogKind::kError, FailureLine(failed.path, failure), failed.path,
                            failure.line, failure.column});
  JumpTo(failed.path, failure.line, failure.column);
}

// Returns false, with cursor and marks untouched, when `path` is not the view's file or the
// document has no such line.
bool Workbench::JumpTo(const std::string& path, std::int64_t line, std::int64_t column) {
  if (!ReportIsOfView(path, session_.TextView)) return false;
  QPlainTextEdit& view = *form_.vmText;
  const QTextBlock block = view.document()->findBlockByNumber(static_cast<int>(line - 1));
  if (!block.isValid()) return false;
  QTextCursor cursor(block);
  // The insertion counts columns in bytes; the view in its characters.
  const QString text = block.text();
  const std::u16string_view characters(reinterpret_cast<const char16_t*>(text.utf16()),
                                       static_cast<std::size_t>(text.size()));
  const std::int64_t at = BytesOfViewLine(characters, session_.ViewEncoding).ViewColumn(column);
  // block.length() counts the line's separator too. In a line of 3 characters it is 4, so view
  // column 9 gives min(8, 3) = 3, the line's end; a column below 1 ends at offset 0.
  const int offset = static_cast<int>(std::min<std::int64_t>(at - 1, block.length() - 1));
  cursor.setPosition(block.position() + std::max(offset, 0));
  view.setTextCursor(cursor);
  view.centerCursor();

  QTextEdit::ExtraSelection mark;
  mark.format.setBackground(FailedLineColour());
  mark.format.setProperty(QTextFormat::FullWidthSelection, true);
  // FullWidthSelection needs a cursor without a selection to colour the line across the whole
  // width of the view.
  mark.cursor = QTextCursor(block);
  jumpMark_ = mark;
  markedLine_ = static_cast<int>(line);
  ShowMarks();
  view.setFocus();
  return true;
}

void Workbench::ClearMark() {
  // markedLine_ is 0 while there is no jump mark, so ordinary typing does not set the selections
  // again.
  if (markedLine_ == 0) return;
  markedLine_ = 0;
  jumpMark_.reset();
  ShowMarks();
}

QTextCharFormat Workbench::ErrorMarkFormat() {
  QTextCharFormat format;
  format.setBackground(QColor(0xFF, 0xC4, 0xC4));
  format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  format.setUnderlineColor(QColor(0xD0, 0x00, 0x00));
  return format;
}

QColor Workbench::FailedLineColour() { return QColor(0xFF, 0xDC, 0xDC); }

// Rebuilds three parallel lists: entry i of trialMarks_, markSeverities_ and markTips_ belongs to
// the same mark. WarningLines, ErrorLines and MarkTipAt rely on this, so entries must be added and
// cleared together.
void Workbench::MarkTrial() {
  trialMarks_.clear();
  markSeverities_.clear();
  markTips_.clear();
  std::vector<ScriptView::LineMark> lineMarks;
  QTextDocument& document = *form_.vmText->document();
  for (std::size_t i = 0; i < trial_.marks.size(); ++i) {
    const ScriptMark& found = trial_.marks[i];
    const QTextBlock block = document.findBlockByNumber(static_cast<int>(found.line - 1));
    // Skipped before anything is added, which keeps the lists aligned.
    if (!block.isValid()) continue;
    const bool error = found.severity == MarkSeverity::kError;
    const int lineEnd = std::max(block.length() - 1, 0);
    // viewColumns runs parallel to trial_.marks and counts from 1: column 5 gives offset 4, and a
    // column past the end gives the line's end.
    const int from =
        static_cast<int>(std::clamp<std::int64_t>(trial_.viewColumns[i] - 1, 0, lineEnd));
    // A loose raw code's five characters; an error or another warning from
    // its place to the end of the line.
    const bool rawCode =
        std::any_of(trial_.measure.report.warnings.begin(), trial_.measure.report.warnings.end(),
                    [&](const InsertWarning& warning) {
                      return !error && warning.kind == InsertWarningKind::kLooseRawCode &&
                             warning.line == found.line && warning.column == found.column;
                    });
    // A raw code at offset 4 is marked up to offset 9, or up to 7 if the line has just 7
    // characters.
    const int to = rawCode ? std::min(from + static_cast<int>(kRawCodeWidth), lineEnd) : lineEnd;
    const QString tip =
        QString::fromUtf8(error ? "error: " : "warning: ") + QString::fromStdString(found.message);
    QTextEdit::ExtraSelection mark;
    mark.format = error ? ErrorMarkFormat() : ScriptHighlighter::WarningFormat();
    mark.format.setToolTip(tip);
    mark.cursor = QTextCursor(block);
    mark.cursor.setPosition(block.position() + from);
    mark.cursor.setPosition(block.position() + std::max(to, from + 1), QTextCursor::KeepAnchor);
    trialMarks_.push_back(mark);
    markSeverities_.push_back(found.severity);
    markTips_.push_back(tip);
    lineMarks.push_back({static_cast<int>(found.line), found.severity, tip});
  }
  // A view that is not a ScriptView still gets the marks in its text, but no line marks.
  if (auto* view = qobject_cast<ScriptView*>(form_.vmText)) view->SetLineMarks(lineMarks);
  ShowMarks();
}

// setExtraSelections replaces the whole list, so the jump mark and the trial's marks must be set
// together; setting one kind alone would wipe out the other.
void Workbench::ShowMarks() {
  QList<QTextEdit::ExtraSelection> marks;
  if (jumpMark_) marks.push_back(*jumpMark_);
  marks += trialMarks_;
  form_.vmText->setExtraSelections(marks);
}

std::vector<int> Workbench::WarningLines() const {
  std::vector<int> lines;
  for (qsizetype i = 0; i < trialMarks_.size(); ++i) {
    if (markSeverities_[static_cast<std::size_t>(i)] == MarkSeverity::kWarning) {
      // The line is read from the mark's cursor, which Qt moves along with edits, so it keeps up
      // with the text between two trials.
      lines.push_back(trialMarks_[i].cursor.block().blockNumber() + 1);
    }
  }
  return lines;
}

std::vector<int> Workbench::ErrorLines() const {
  std::vector<int> lines;
  for (qsizetype i = 0; i < trialMarks_.size(); ++i) {
    if (markSeverities_[static_cast<std::size_t>(i)] == MarkSeverity::kError) {
      lines.push_back(trialMarks_[i].cursor.block().blockNumber() + 1);
    }
  }
  return lines;
}

QString Workbench::MarkTipAt(const QPoint& at) const {
  const QTextCursor under = form_.vmText->cursorForPosition(at);
  const int position = under.position();
  QString tip;
  for (qsizetype i = 0; i < trialMarks_.size(); ++i) {
    const QTextCursor& mark = trialMarks_[i].cursor;
    // The nearest place between two characters: on either side of one.
    if (position < mark.selectionStart() || position > mark.selectionEnd()) continue;
    if (!tip.isEmpty()) tip += u'\n';
    tip += markTips_[static_cast<std::size_t>(i)];
  }
  return tip;
}

bool Workbench::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && watched == form_.vmText->viewport()) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = MarkTipAt(help->pos());
    if (tip.isEmpty()) {
      // Takes away a tip still showing from a mark the pointer has left.
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, form_.vmText->viewport());
    }
    // The event ends here even without a tip, so the view's own tooltip handling does not run.
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick && watched == form_.Log->viewport()) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const ReportLine* line = ReportLineAt(form_.Log->cursorForPosition(at).block());
    // Log lines without a stored place are passed over.
    if (line != nullptr && line->line > 0) JumpTo(line->path, line->line, line->column);
  }
  // The double click is passed on, so the Log still selects the word under the pointer.
  return QObject::eventFilter(watched, event);
}

}  // namespace h4
