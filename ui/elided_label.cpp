#include "ui/elided_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLayout>
#include <cmath>

namespace h4 {

namespace {

// The room a name takes at least, in average characters: a short name is
// shown whole, a longer one is shortened to about this.
constexpr int kShortestCharacters = 20;

}  // namespace

QString ElidedInTheMiddle(const QString& text, const QFontMetrics& metrics, int width) {
  return metrics.elidedText(text, Qt::ElideMiddle, std::max(width, 0));
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void ElidedLabel::SetFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  updateGeometry();
  // The room the new name gets is known once the layout it stands in has
  // run again: now, not at the next event, so that what shows is never the
  // new name cut to the old one's room.
  if (QWidget* holder = parentWidget(); holder != nullptr && holder->layout() != nullptr) {
    holder->layout()->activate();
  }
  ShowFitting();
}

QSize ElidedLabel::sizeHint() const {
  // Whole pixels rounded up: shortening compares the exact width.
  const int whole = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
  const QMargins margins = contentsMargins();
  return {whole + 1 + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  const int shortest = metrics.averageCharWidth() * kShortestCharacters;
  return {std::min(sizeHint().width(), shortest), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  ShowFitting();
}

void ElidedLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  ShowFitting();
}

void ElidedLabel::ShowFitting() {
  const QString shown = isVisible() ? ElidedInTheMiddle(full_, QFontMetrics(font()),
                                                        contentsRect().width() - 2 * margin())
                                    : full_;
  if (shown != text()) setText(shown);
}

}  // namespace h4
