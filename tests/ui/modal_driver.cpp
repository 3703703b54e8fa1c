/*
 * Polls every 10 ms for the active modal widget and hands each newly seen one to the front answer
 * of the queue. The current dialog is remembered between ticks, so an answer runs once per showing
 * and later ticks only count how long the dialog stays open. Answers must be queued before the
 * call that opens the dialog, since that call blocks until the dialog closes.
 */
#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace h4::test {

namespace {
constexpr int kTickMs = 10;
// About five seconds for a dialog to close after its answer.
constexpr int kTicksBeforeGivingUp = 500;
}  // namespace

ModalDriver::ModalDriver() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(kTickMs);
}

ModalDriver::~ModalDriver() {
  timer_.stop();
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " dialog(s) expected but never shown";
}

void ModalDriver::Then(Answer answer) { answers_.push_back(std::move(answer)); }

void ModalDriver::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || !dialog->isVisible()) return;
  if (dialog == current_) {
    if (++ticksOnCurrent_ > kTicksBeforeGivingUp) {
      ADD_FAILURE() << "dialog '" << dialog->windowTitle().toStdString()
                    << "' stayed open after its answer";
      dialog->close();
      current_ = nullptr;
    }
    return;
  }
  current_ = dialog;
  ticksOnCurrent_ = 0;
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected dialog '" << dialog->windowTitle().toStdString() << "'";
    dialog->close();
    return;
  }
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  ++answered_;
  // The same dialog object may be shown again right after (the shared open
  // dialog): once closed it counts as a new dialog.
  if (auto* asDialog = qobject_cast<QDialog*>(dialog)) {
    // Connected before the answer runs, because the answer normally closes the dialog and emits
    // finished() within the call below. With timer_ as context, the connection ends with the
    // driver, so the captured this is not used later.
    QObject::connect(
        asDialog, &QDialog::finished, &timer_, [this] { current_ = nullptr; },
        Qt::SingleShotConnection);
  }
  answer(dialog);
}

void PressMessageBoxButton(QWidget* dialog, int button) {
  auto* box = qobject_cast<QMessageBox*>(dialog);
  ASSERT_NE(box, nullptr) << "not a message box";
  QAbstractButton* pressed = box->button(static_cast<QMessageBox::StandardButton>(button));
  ASSERT_NE(pressed, nullptr) << "no such button";
  pressed->click();
}

}  // namespace h4::test
