#include "ui/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cstdint>

namespace h4 {

namespace {

const QColor kNight(0x10, 0x18, 0x48);
const QColor kDusk(0x58, 0x28, 0x78);
const QColor kGold(0xF8, 0xC8, 0x38);
const QColor kShell(0x9C, 0x9C, 0xA4);
const QColor kShellDark(0x5C, 0x5C, 0x64);

// The cartridge drawn on a 32 by 32 grid; the painter scales it.
void PaintCartridge(QPainter& p) {
  // The hint, pen, brush and font set from here on stay set on return; a caller that draws more
  // must save and restore the painter.
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath body;
  body.moveTo(4, 2);
  body.lineTo(28, 2);
  body.lineTo(28, 27);
  body.lineTo(25, 30);
  body.lineTo(7, 30);
  body.lineTo(4, 27);
  body.closeSubpath();
  p.setPen(QPen(kShellDark, 1.2));
  p.setBrush(kShell);
  p.drawPath(body);

  // Grip ridges along the top.
  p.setPen(QPen(kShellDark, 1.0));
  for (int x = 8; x <= 24; x += 4) p.drawLine(QPointF(x, 3.5), QPointF(x, 6.5));

  // The label.
  const QRectF label(7, 8.5, 18, 15);
  p.setPen(Qt::NoPen);
  p.setBrush(kNight);
  p.drawRoundedRect(label, 1.5, 1.5);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // In grid units, not device pixels, so the lettering scales with the shell: 5 pixels high in a
  // 16-pixel icon, 15 in a 48-pixel one.
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(kGold);
  p.drawText(label, Qt::AlignCenter, QStringLiteral("H4"));

  // The contacts at the bottom edge.
  p.setPen(Qt::NoPen);
  p.setBrush(kGold.darker(130));
  for (int x = 9; x <= 21; x += 3) p.drawRect(QRectF(x, 26.5, 2, 2.5));
}

// A small deterministic generator, so the picture is the same every run.
std::uint32_t NextRandom(std::uint32_t& state) {
  // Unsigned arithmetic wraps modulo 2^32, which is well defined and part of the sequence.
  state = state * 1664525u + 1013904223u;
  // The low bits of such a generator repeat after short periods, so they are dropped before
  // callers take a remainder.
  return state >> 8;
}

}  // namespace

QImage ProgramIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, and the cartridge leaves its corners unpainted.
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The divisor is a double because integer division would give a scale of 0 for size 16.
  p.scale(size / 32.0, size / 32.0);
  PaintCartridge(p);
  return image;
}

QIcon ProgramIconSet() {
  // Drawn once: the application and each window show the same. Kept to
  // the end, past the application (a pixmap must not outlive it destroyed).
  static const QIcon* const icon = [] {
    auto* drawn = new QIcon;
    for (int size : {16, 32, 48}) drawn->addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return drawn;
  }();
  return *icon;
}

QImage AboutPicture() {
  constexpr int kWidth = 256;
  constexpr int kHeight = 224;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);

  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0.0, kNight.darker(150));
  sky.setColorAt(0.6, kDusk);
  sky.setColorAt(1.0, QColor(0xC8, 0x60, 0x50));
  p.fillRect(image.rect(), sky);

  std::uint32_t seed = 0x48343431u;
  for (int i = 0; i < 70; ++i) {
    // Each star takes three numbers in the order x, y, shade. Separate statements fix that order,
    // which function arguments would not; an extra draw would shift all later stars.
    const int x = static_cast<int>(NextRandom(seed) % kWidth);
    const int y = static_cast<int>(NextRandom(seed) % 120);
    const int shade = 160 + static_cast<int>(NextRandom(seed) % 96);
    // Every seventh star, starting with the first, is 2 by 2 pixels instead of 1 by 1.
    p.fillRect(x, y, 1 + (i % 7 == 0), 1 + (i % 7 == 0), QColor(shade, shade, 255));
  }

  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF8, 0xF0, 0xC0));
  p.drawEllipse(QPointF(206, 40), 14, 14);
  p.setBrush(kNight.darker(150));
  // A smaller disc, offset up and to the right, covers part of the first and leaves a crescent.
  p.drawEllipse(QPointF(212, 36), 12, 12);

  // Two ranges of hills, the nearer one darker.
  QPainterPath far;
  far.moveTo(0, 170);
  // Peaks cycle through y = 150, 159 and 168, so x = 96 is back at 150.
  for (int x = 0; x <= kWidth; x += 32) far.lineTo(x, 150 + ((x / 32) % 3) * 9);
  far.lineTo(kWidth, kHeight);
  far.lineTo(0, kHeight);
  p.setBrush(QColor(0x38, 0x20, 0x58));
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(0, 190);
  near.cubicTo(60, 160, 110, 200, 160, 178);
  near.cubicTo(200, 162, 230, 180, kWidth, 172);
  near.lineTo(kWidth, kHeight);
  near.lineTo(0, kHeight);
  p.setBrush(QColor(0x18, 0x10, 0x30));
  p.drawPath(near);

  // The title, with a hard shadow as on the console.
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setBold(true);
  title.setPixelSize(30);
  p.setFont(title);
  const QRect titleRect(0, 52, kWidth, 40);
  p.setPen(QColor(0x20, 0x08, 0x10));
  p.drawText(titleRect.translated(3, 3), Qt::AlignCenter, QStringLiteral("HALCYRA 4"));
  p.setPen(kGold);
  p.drawText(titleRect, Qt::AlignCenter, QStringLiteral("HALCYRA 4"));

  // A message window such as the game's text appears in.
  const QRect window(24, 104, 208, 44);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(QColor(0x00, 0x00, 0x00));
  p.setPen(QPen(Qt::white, 2));
  p.drawRect(window);
  QFont text(QStringLiteral("DejaVu Sans Mono"));
  text.setBold(true);
  text.setPixelSize(11);
  p.setFont(text);
  p.setPen(Qt::white);
  p.drawText(window.adjusted(10, 6, -8, -4), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("MISCELLANEOUS TEXT\nUTILITY   \u25BCDECODE \u25BCINSERT"));

  // The cartridge itself, bottom right.
  p.save();
  // The grid becomes 40 pixels wide, ending at 248 by 216, 8 pixels from the right and bottom
  // edges.
  p.translate(208, 176);
  p.scale(1.25, 1.25);
  PaintCartridge(p);
  p.restore();
  p.end();

  // Reduced to at most 256 colours only now, since QPainter cannot paint on an indexed image.
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

}  // namespace h4
