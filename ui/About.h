#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace h4 {

// The about box: the program's picture, its title and a credit line. Created
// hidden at start-up, it lives until the program ends and is shown modally
// on each request, centred on the screen.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* StaticText1;
  QPushButton* OKButton;

 public slots:
  // Closes the box with the result OK.
  void OKButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Moves the box so that its frame is centred on its screen.
  void CentreOnScreen();

  // The box was centred before the window manager had framed it.
  bool centredWithoutFrame_ = false;
};

}  // namespace h4
