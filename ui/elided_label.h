#pragma once

#include <QLabel>
#include <QString>

namespace h4 {

// A label for a name of any length (a file name in the status bar): it asks
// for the room of the whole name but takes less, and then shows the name
// shortened in the middle ("Halcyra 4 … (v1.1).txt"), so that the start and
// the end stay readable and a long name never widens the window. The whole
// name is its tooltip. While the label is hidden it shows the whole name.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent);

  // The name in full; text() is what is shown.
  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFitting();

  QString full_;
};

// `text` shortened in the middle to at most `width` pixels in `metrics`.
QString ElidedInTheMiddle(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace h4
