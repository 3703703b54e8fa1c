/*
 * Measures how much of the view's text is translated and shows the result in a status bar label
 * and a dock list. An edit starts a timer whose timeout runs Recompute, while SessionChanged runs
 * it at once for a command. Recompute replaces progress_ and rebuilds the list, storing a line
 * number with each item. Choose reads that number back to place the cursor.
 */
#include "ui/translation_tracker.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include "app/view_progress.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/text_view_bytes.h"

namespace h4 {

TranslationTracker::TranslationTracker(TForm1& form, Session& session)
    : QObject(&form),
      form_(form),
      session_(session),
      label_(new QLabel(&form)),
      panel_(new QDockWidget(QStringLiteral("Not translated"), &form)),
      list_(new QListWidget(panel_)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("TranslationTracker"));
  label_->setObjectName(QStringLiteral("TranslationProgress"));
  label_->setTextFormat(Qt::PlainText);
  // statusBar() makes a plain bar when the window has none; the cast then gives nullptr and the
  // label is not placed. The TextStatusBar must therefore be set before this constructor runs.
  if (auto* bar = qobject_cast<TextStatusBar*>(form.statusBar())) bar->ShowBesideRoom(label_);

  panel_->setObjectName(QStringLiteral("UntranslatedPanel"));
  list_->setObjectName(QStringLiteral("UntranslatedList"));
  panel_->setWidget(list_);
  form.addDockWidget(Qt::RightDockWidgetArea, panel_);
  panel_->hide();
  // Qt keeps this checkable action in step with the panel, so closing the dock by its own button
  // also unticks the menu item.
  QAction* toggle = panel_->toggleViewAction();
  toggle->setObjectName(QStringLiteral("UntranslatedStrings1"));
  toggle->setText(QStringLiteral("Strings not yet &translated"));
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  form.Edit1->addAction(toggle);
  // itemActivated covers the Enter key. Where a click activates too, Choose runs twice and ends at
  // the same place.
  connect(list_, &QListWidget::itemActivated, this, &TranslationTracker::Choose);
  connect(list_, &QListWidget::itemClicked, this, &TranslationTracker::Choose);

  timer_->setObjectName(QStringLiteral("ProgressTimer"));
  timer_->setSingleShot(true);
  // Each further edit restarts the timer, so a burst of edits within one turn costs one
  // measurement.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &TranslationTracker::Recompute);
  connect(form.vmText, &QPlainTextEdit::textChanged, timer_, qOverload<>(&QTimer::start));
  Recompute();
}

void TranslationTracker::SessionChanged(Changes changes) {
  // Text typed and not counted yet is counted with the command.
  if (timer_->isActive() ||
      changes.Any(Change::kImageBytes | Change::kTable | Change::kViewText | Change::kEncoding)) {
    Recompute();
  }
}

void TranslationTracker::Recompute() {
  // A direct call takes over a waiting count; otherwise the same text would be measured again on
  // the next turn.
  timer_->stop();
  ++countsMade_;
  const QString raw = form_.vmText->document()->toRawText();
  progress_ =
      MeasureViewTranslation(session_.RomImage, session_.CharTable, session_.Index(),
                             std::u16string_view(reinterpret_cast<const char16_t*>(raw.utf16()),
                                                 static_cast<std::size_t>(raw.size())),
                             session_.ViewEncoding);
  label_->setText(progress_ ? QString::fromStdString(TranslationProgressText(*progress_))
                            : QString());

  list_->clear();
  // Without a measurement the label and the list both stay empty.
  if (!progress_) return;
  for (const UntranslatedString& string : progress_->untranslated) {
    // As the view would show the string's bytes.
    // The original's text, so that the list says which string it is.
    const QString shown = ViewTextFromBytes(UntranslatedShownText(string), session_.ViewEncoding);
    auto* item = new QListWidgetItem(
        QStringLiteral("#%1, line %2: %3").arg(string.number).arg(string.line).arg(shown), list_);
    item->setData(Qt::UserRole, static_cast<qlonglong>(string.line));
  }
}

void TranslationTracker::Choose(QListWidgetItem* item) {
  // The cursor goes to the block's first text line, after its .TEXT line.
  const int line = static_cast<int>(item->data(Qt::UserRole).toLongLong());
  const QTextBlock block = form_.vmText->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  form_.vmText->setTextCursor(cursor);
  form_.vmText->centerCursor();
  form_.vmText->setFocus();
}

}  // namespace h4
