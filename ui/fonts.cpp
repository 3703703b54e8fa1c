#include "ui/fonts.h"

#include <QApplication>
#include <QFontDatabase>

namespace h4 {

QFont WindowFont() {
  if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))) {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
  }
  return QApplication::font();
}

QFont TextViewFont() {
  QFont font = QFontDatabase::hasFamily(QStringLiteral("Courier New"))
                   ? QFont(QStringLiteral("Courier New"))
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(9);
  return font;
}

}  // namespace h4
