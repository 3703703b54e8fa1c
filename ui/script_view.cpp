/*
 * Draws the script's text view with a strip on its left for the marks of lines. SetLineMarks sorts
 * and merges the marks into one list, and both painting and tool tips look lines up in it through
 * MarkOfLine. The strip is a child widget that hands its paint events back to the view, which
 * alone knows where each line lies. Scrolling and edits in the text reach the strip through
 * updateRequest.
 */
#include "ui/script_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>

namespace h4 {

// The strip left of the text that holds the marks' symbols.
class MarkMargin : public QWidget {
 public:
  explicit MarkMargin(ScriptView& view) : QWidget(&view), view_(view) {
    setObjectName(QStringLiteral("MarkMargin"));
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override { view_.PaintMargin(event); }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      if (const ScriptView::LineMark* mark = view_.MarkOfLine(view_.LineAt(help->pos().y()))) {
        QToolTip::showText(help->globalPos(), mark->tip, this);
      } else {
        // Takes away a tip still showing from another line when the pointer now rests on an
        // unmarked one.
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    return QWidget::event(event);
  }

 private:
  ScriptView& view_;
};

ScriptView::ScriptView(QWidget* parent) : QPlainTextEdit(parent), margin_(new MarkMargin(*this)) {
  setViewportMargins(MarginWidth(), 0, 0, 0);
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // A scroll moves the pixels already drawn and Qt repaints only the part laid bare; other
    // updates repaint just the rows concerned.
    if (dy != 0) {
      margin_->scroll(0, dy);
    } else {
      margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
  });
}

QWidget* ScriptView::Margin() const { return margin_; }

// Room for a symbol with space around it: at a font height of 16 the strip is 20 wide and the
// symbol, 14 wide, runs from 2 to 16.
int ScriptView::MarginWidth() const { return fontMetrics().height() + 4; }

void ScriptView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // Set again at each resize, as the width follows the current font.
  setViewportMargins(MarginWidth(), 0, 0, 0);
  const QRect inside = contentsRect();
  // The strip starts at the same height as the text's viewport, so a `y` in one is the same `y` in
  // the other; LineAt and PaintMargin rely on this.
  margin_->setGeometry(QRect(inside.left(), inside.top(), MarginWidth(), inside.height()));
}

void ScriptView::SetLineMarks(std::vector<LineMark> marks) {
  std::stable_sort(marks.begin(), marks.end(),
                   [](const LineMark& a, const LineMark& b) { return a.line < b.line; });
  // One entry per line: the gravest severity, every mark's words.
  std::vector<LineMark> merged;
  for (LineMark& mark : marks) {
    if (!merged.empty() && merged.back().line == mark.line) {
      LineMark& line = merged.back();
      if (mark.severity == MarkSeverity::kError) line.severity = MarkSeverity::kError;
      line.tip += u'\n' + mark.tip;
    } else {
      merged.push_back(std::move(mark));
    }
  }
  lineMarks_ = std::move(merged);
  margin_->update();
}

// The binary search needs the order and the single entry per line that SetLineMarks makes. The
// pointer holds only until the next SetLineMarks.
const ScriptView::LineMark* ScriptView::MarkOfLine(int line) const {
  const auto at =
      std::lower_bound(lineMarks_.begin(), lineMarks_.end(), line,
                       [](const LineMark& mark, int wanted) { return mark.line < wanted; });
  return at != lineMarks_.end() && at->line == line ? &*at : nullptr;
}

int ScriptView::LineAt(int y) const {
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    // A wrapped line is one block, so its box covers all its rows and each of them answers with
    // the same line.
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (box.top() > y) break;
    if (y < box.bottom()) return block.blockNumber() + 1;
  }
  return 0;
}

void ScriptView::PaintMargin(QPaintEvent* event) {
  QPainter painter(margin_);
  // Filled before the early return, so that marks just removed are wiped from the strip.
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  if (lineMarks_.empty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const int size = fontMetrics().height() - 2;
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (box.top() > event->rect().bottom()) break;
    const LineMark* mark = MarkOfLine(block.blockNumber() + 1);
    if (mark == nullptr || !block.isVisible()) continue;
    // Centred on the first row of a wrapped line, not on its whole height.
    const QRectF symbol(2, box.top() + (fontMetrics().height() - size) / 2.0, size, size);
    if (mark->severity == MarkSeverity::kError) {
      // A red disc with a white cross.
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xD3, 0x2F, 0x2F));
      painter.drawEllipse(symbol);
      painter.setPen(QPen(Qt::white, 1.6));
      // Drawn in by 30% on each side: a disc of 14 holds a cross 5.6 wide.
      const QRectF cross = symbol.adjusted(size * 0.3, size * 0.3, -size * 0.3, -size * 0.3);
      painter.drawLine(cross.topLeft(), cross.bottomRight());
      painter.drawLine(cross.topRight(), cross.bottomLeft());
    } else {
      // An amber triangle with a dark mark.
      QPainterPath triangle;
      triangle.moveTo(symbol.center().x(), symbol.top());
      triangle.lineTo(symbol.right(), symbol.bottom());
      triangle.lineTo(symbol.left(), symbol.bottom());
      triangle.closeSubpath();
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xF0, 0xA8, 0x00));
      painter.drawPath(triangle);
      painter.setPen(QPen(QColor(0x40, 0x28, 0x00), 1.4));
      const qreal x = symbol.center().x();
      painter.drawLine(QPointF(x, symbol.top() + size * 0.35),
                       QPointF(x, symbol.top() + size * 0.7));
      painter.drawPoint(QPointF(x, symbol.top() + size * 0.85));
    }
  }
}

}  // namespace h4
