#pragma once

#include <QObject>

class QAction;
class QMenu;
class QPoint;

namespace h4 {

class TForm1;

// The View menu of the main window (Word wrap; Zoom in, Zoom out, Reset zoom
// of the text view) and the text view's own context menu (Undo, Redo, Cut,
// Copy, Paste, Delete, Select all), which names the keys that do the same
// in this window: Ctrl+C and Ctrl+V are the Miscellaneous items here, so
// copy and paste are Ctrl+Insert and Shift+Insert, cut Shift+Delete.
class ViewMenu : public QObject {
  Q_OBJECT

 public:
  // Zoom steps of one point each, from the text view's own font size.
  static constexpr int kMinZoom = -5;
  static constexpr int kMaxZoom = 24;

  // Adds the View menu to `form`'s menu bar, before Miscellaneous.
  explicit ViewMenu(TForm1& form);

  QMenu* View1;
  QAction* WordWrap1;
  QAction* ZoomIn1;
  QAction* ZoomOut1;
  QAction* ZoomReset1;

  // The text view's steps from its own font size.
  int Zoom() const { return zoom_; }
  void SetZoom(int steps);
  void SetWordWrap(bool wrap);

  // The text view's context menu, as it is shown at the pointer; the caller
  // owns it.
  QMenu* MakeTextMenu();

 private:
  void ShowTextMenu(const QPoint& at);

  TForm1& form_;
  int zoom_ = 0;
};

}  // namespace h4
