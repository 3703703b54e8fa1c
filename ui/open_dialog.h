#pragma once

#include <QFileDialog>

namespace h4 {

// The shared open dialog. In every mode a name typed into it need not exist:
// the command that opens the file reports what it cannot open. Qt's own
// dialog refuses such a name where several files may be chosen (its Open
// button stays disabled and it answers "File not found"); this one takes it,
// alone or among others, and still lets the user select several files.
class OpenFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit OpenFileDialog(QWidget* parent = nullptr);

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Enables the Open button for any typed name, after Qt has judged it.
  void AllowTypedName();
  // Full paths of the names typed into the file name field, in its order.
  QStringList TypedPaths() const;

  bool watchingName_ = false;
};

}  // namespace h4
