#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace h4 {

// The Find and Replace bar under the text view. The matching itself is
// app/text_search.h; this bar only moves the view's cursor and edits its
// text, each replacement one step of the view's undo. Escape closes it and
// puts the focus back in the view.
class FindReplaceBar : public QWidget {
  Q_OBJECT

 public:
  // `view` is the text view it searches; it must outlive the bar.
  FindReplaceBar(QPlainTextEdit& view, QWidget* parent);

  // Shows the bar, with (OpenReplace) or without the replace row, the
  // view's selection (if it is on one line) as the text to find, and the
  // focus in the find field.
  void OpenFind();
  void OpenReplace();
  // Closes the bar and puts the focus back in the view.
  void Close();

  // Selects the next occurrence from the view's cursor on, wrapping around
  // at the end. False, and the status says so, when there is none.
  bool FindNext();
  // Replaces the selection when it is an occurrence, then finds the next.
  bool ReplaceOne();
  // Replaces every occurrence, as one undo step; returns how many.
  std::size_t ReplaceAllMatches();

  QLineEdit* findField;
  QLineEdit* replaceField;
  QCheckBox* matchCase;
  QPushButton* findNextButton;
  QPushButton* replaceButton;
  QPushButton* replaceAllButton;
  QPushButton* closeButton;
  // "Not found", "Wrapped around", "N replaced", or empty.
  QLabel* status;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Open(bool withReplace);

  QPlainTextEdit& view_;
  QWidget* replaceRow_;
};

// Go to line: puts the view's cursor at the start of line `line` (counted
// from 1, as Save TEXT DATA writes the lines; a line past the last goes to
// the last) and scrolls to it.
void GoToLine(QPlainTextEdit& view, long line);

}  // namespace h4
