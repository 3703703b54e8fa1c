#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

#include "app/script_marks.h"

namespace h4 {

class MarkMargin;

// The text view of the script: a plain text editor with a margin on its left
// that shows, beside each line the insertion would refuse or warn about, a
// symbol of its own (a red disc with a cross for an error, an amber triangle
// for a warning), and says what it is when the pointer rests on it.
class ScriptView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ScriptView(QWidget* parent = nullptr);

  // One marked line (from 1), its gravest mark and the words of its marks.
  struct LineMark {
    int line = 0;
    MarkSeverity severity = MarkSeverity::kWarning;
    QString tip;
  };
  // Replaces the margin's marks; an error outranks a warning on one line.
  void SetLineMarks(std::vector<LineMark> marks);
  const std::vector<LineMark>& LineMarks() const { return lineMarks_; }
  // The mark of `line` (from 1), or nullptr.
  const LineMark* MarkOfLine(int line) const;

  QWidget* Margin() const;
  int MarginWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class MarkMargin;
  void PaintMargin(QPaintEvent* event);
  // The line (from 1) at the margin's height `y`, or 0.
  int LineAt(int y) const;

  MarkMargin* margin_;
  std::vector<LineMark> lineMarks_;
};

}  // namespace h4
