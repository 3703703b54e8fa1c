#include "ui/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <algorithm>

namespace h4 {

QFont WindowFont() {
  if (QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))) {
    return QFont(QStringLiteral("MS Sans Serif"), 8);
  }
  return QApplication::font();
}

namespace {

QFont FindTextViewFont() {
  QFont font(QStringLiteral("Courier New"));
  if (!QFontDatabase::hasFamily(font.family())) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's choice may be a font that is not strictly monospaced;
    // then any installed one that is.
    if (!QFontInfo(font).fixedPitch()) {
      const QStringList families = QFontDatabase::families();
      const auto fixed = std::find_if(families.begin(), families.end(), [](const QString& family) {
        return QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family);
      });
      if (fixed != families.end()) font = QFont(*fixed);
    }
  }
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(9);
  return font;
}

}  // namespace

QFont TextViewFont() {
  // Looked up once: the font database is read for it, and the fonts
  // installed do not change while the program runs.
  static const QFont* const font = new QFont(FindTextViewFont());
  return *font;
}

}  // namespace h4
