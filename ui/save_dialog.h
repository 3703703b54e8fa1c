#pragma once

#include <QFileDialog>
#include <QString>

namespace h4 {

// The save dialog. When asked to (SetAskBeforeReplacing), an existing file is
// replaced only after Qt's own question, except the one file the command may
// always write over (the file the view holds, saved again).
class SaveFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit SaveFileDialog(QWidget* parent = nullptr);

  // `ask` false replaces every file without a question. `ownFile` (a full
  // path, or empty) is replaced without one in either case.
  void SetAskBeforeReplacing(bool ask, const QString& ownFile);

  void accept() override;

 private:
  bool ask_ = false;
  QString ownFile_;
};

}  // namespace h4
