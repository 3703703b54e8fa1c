// Where the main window is, from one run to the next: its size, place and
// maximised state, the split between the text and the Log, word wrap and
// zoom, in the program's settings.
#include <QSettings>
#include <QSplitter>

#include "ui/main_window.h"
#include "ui/view_menu.h"

namespace h4 {

namespace {

constexpr char kGeometryKey[] = "MainWindow/Geometry";
constexpr char kSplitKey[] = "MainWindow/Split";
constexpr char kWordWrapKey[] = "MainWindow/WordWrap";
constexpr char kZoomKey[] = "MainWindow/Zoom";

}  // namespace

bool TForm1::RestorePlace() {
  const QSettings settings;
  TheViewMenu().SetWordWrap(settings.value(QString::fromLatin1(kWordWrapKey), false).toBool());
  TheViewMenu().SetZoom(settings.value(QString::fromLatin1(kZoomKey), 0).toInt());
  const QByteArray split = settings.value(QString::fromLatin1(kSplitKey)).toByteArray();
  if (!split.isEmpty()) Split1->restoreState(split);
  const QByteArray geometry = settings.value(QString::fromLatin1(kGeometryKey)).toByteArray();
  // Nothing kept: the first start opens where and as large as it always did.
  if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
  outerSizeSettled_ = true;
  return true;
}

void TForm1::KeepPlace() const {
  QSettings settings;
  settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
  settings.setValue(QString::fromLatin1(kSplitKey), Split1->saveState());
  settings.setValue(QString::fromLatin1(kWordWrapKey), viewMenu_->WordWrap1->isChecked());
  settings.setValue(QString::fromLatin1(kZoomKey), viewMenu_->Zoom());
}

}  // namespace h4
