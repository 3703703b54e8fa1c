#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace h4::test {

// Answers the modal dialogs that the code under test opens, one answer per
// dialog in the order queued, from a timer of the running dialog's own event
// loop. An answer gets the dialog and must close it. A dialog with no answer
// left, or one still open long after its answer, fails the test and is
// closed, so that a test never hangs.
class ModalDriver {
 public:
  using Answer = std::function<void(QWidget* dialog)>;

  ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;
  // Fails the test when answers were left unused.
  ~ModalDriver();

  void Then(Answer answer);
  int Answered() const { return answered_; }

 private:
  void Poll();

  QTimer timer_;
  std::deque<Answer> answers_;
  QPointer<QWidget> current_;
  int ticksOnCurrent_ = 0;
  int answered_ = 0;
};

// Presses the button of a message box that has role `button`.
void PressMessageBoxButton(QWidget* dialog, int button);

}  // namespace h4::test
