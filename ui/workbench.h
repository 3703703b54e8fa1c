#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTextEdit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/view_trial.h"
#include "common/window_layer.h"
#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "preview/text_preview.h"
#include "table/char_table.h"

class QTimer;

namespace h4 {

class TForm1;
class TextStatusBar;
class ScriptHighlighter;

// What the main window adds for the translator at work: the status bar with
// the room meter (which counts the errors and warnings the insertion would
// give), the colours of the script, the marks on the places that would fail
// or warn (in the text and in the view's margin, each saying what it is when
// the pointer rests on it), and the way from the Log's lines of a failure or
// a warning to its line in the text view. It reads the window's working set
// and views and changes nothing but the status bar, the view's colours, its
// cursor and its marks; it reads the table's index from the Session. The
// room and the marks come from one trial insertion by the core (TryViewText)
// of the view's text, measured on the event loop's next idle turn after a
// change: the key's character shows first, the meter follows in the same
// frame, and a change made meanwhile replaces the measurement still waiting.
class Workbench : public QObject {
  Q_OBJECT

 public:
  // Sets up the status bar and the colours of `form`'s text view, over the
  // working set of `session`. `window` is where the form's commands reach
  // the user. Neither is owned.
  Workbench(TForm1& form, Session& session, WindowLayer& window);

  // After a command, with what it changed: the file names when the image's
  // file or the table changed, the table's colours when the table did, the
  // room when anything the trial reads did (not after a save), or typed
  // text waits to be measured.
  void SessionChanged(Changes changes);

  // After Insert TEXT data to ROM with the reports it gave: when a file
  // failed with a place, the Log gains "FILE:LINE:COLUMN: error: ..." (the
  // file as the dialog gave it) at that place, and when the file is the one
  // the view holds the cursor goes to the failing line, which is marked. A
  // double click on a Log line of a report that has a place (a failure's
  // lines, a warning's) goes to it; the place comes with the line
  // (ReportLineAt), never from its words or its position in the Log.
  void AfterInsertion(const std::vector<InsertFileReport>& reports);

  // Puts the cursor at `line`, `column` (from 1) of the text view and marks
  // the line, when `path` is the file the view holds. Returns whether it did.
  bool JumpTo(const std::string& path, std::int64_t line, std::int64_t column);

  // Measures the room now, as the idle turn after a change would.
  void RecomputeRoom();
  // The preview of a profile in use (not owned; null for none): what does
  // not fit the game's box is among the trial's warnings.
  void SetPreview(const TextPreview* preview) { preview_ = preview; }
  // How many trial insertions the room and the marks took so far.
  int TrialsRun() const { return trialsRun_; }
  // The last trial of the view's text.
  const ViewTrial& Trial() const { return trial_; }

  TextStatusBar* StatusBar() const { return statusBar_; }
  ScriptHighlighter* Highlighter() const { return highlighter_; }
  // The line marked after a jump (from 1), or 0.
  int MarkedLine() const { return markedLine_; }
  // The lines (from 1) marked for the warnings of the view's script, as the
  // last trial found them, in order.
  std::vector<int> WarningLines() const;
  // The same for the places that would fail.
  std::vector<int> ErrorLines() const;
  // What the mark under the text view's point `at` (viewport coordinates)
  // says: "error: ..." or "warning: ..."; empty where there is none.
  QString MarkTipAt(const QPoint& at) const;
  // How the view marks a place that would fail, and the line of a failure
  // the cursor was taken to: each unlike the warning's colour.
  static QTextCharFormat ErrorMarkFormat();
  static QColor FailedLineColour();

 signals:
  // A trial of the view's text was measured: Trial() is new.
  void TrialMeasured();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCursor();
  void TextChanged();
  void ClearMark();
  // Marks the places the trial would refuse or warn about.
  void MarkTrial();
  void ShowMarks();
  void ShowFiles();

  TForm1& form_;
  Session& session_;
  WindowLayer& window_;
  TextStatusBar* statusBar_;
  ScriptHighlighter* highlighter_;
  QTimer* roomTimer_;
  ViewTrial trial_;
  const TextPreview* preview_ = nullptr;
  int markedLine_ = 0;
  int trialsRun_ = 0;
  std::optional<QTextEdit::ExtraSelection> jumpMark_;
  // The trial's marks, and for each its severity and words.
  QList<QTextEdit::ExtraSelection> trialMarks_;
  std::vector<MarkSeverity> markSeverities_;
  std::vector<QString> markTips_;
};

}  // namespace h4
