#pragma once

#include <QObject>
#include <string>

#include "app/session.h"
#include "common/window_layer.h"

class QAction;
class QDockWidget;
class QPlainTextEdit;

namespace h4 {

class TForm1;

// File > Export strings..., Import strings... and Compare with image...:
// the view's strings to a spreadsheet (CSV, TSV) or a translation platform
// (PO) and back, and the image's strings against another image's or a
// patch's, as the companion's export, import and diff give them. Import
// fills the translations into the view as one undoable edit; Compare shows
// its list in a panel beside the editor.
class StringsExchange : public QObject {
  Q_OBJECT

 public:
  // Over the working set of `session` and the view of `form`; `window` is
  // where the commands reach the user. None owned.
  StringsExchange(TForm1& form, Session& session, WindowLayer& window);

  void ExportStrings();
  void ImportStrings();
  void CompareWithImage();

  QAction* ExportItem() const { return export_; }
  QAction* ImportItem() const { return import_; }
  QAction* CompareItem() const { return compare_; }
  QDockWidget* ComparePanel() const { return panel_; }
  QPlainTextEdit* CompareList() const { return list_; }

 private:
  TForm1& form_;
  Session& session_;
  WindowLayer& window_;
  QAction* export_;
  QAction* import_;
  QAction* compare_;
  QDockWidget* panel_;
  QPlainTextEdit* list_;
};

}  // namespace h4
