// The window program as the tests that run a whole program start it (a
// crash, then a start that recovers): the shipped start-up with drivers that
// the environment sets. Built with the tests only and never installed, so
// the shipped h4text does nothing of this.
//   H4TEXT_TEST_ANSWER ("yes" or "no") presses that button of every question;
//   H4TEXT_TEST_TYPE is typed into the text view once the start is done;
//   H4TEXT_TEST_DUMP names a file that then gets the view's text, a line
//   "--- Log ---" and the Log;
//   H4TEXT_TEST_QUIT ("yes") then closes the window, which ends the program.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/start_up.h"

namespace {

void PressEveryQuestion(h4::TForm1& form) {
  const QString answer = qEnvironmentVariable("H4TEXT_TEST_ANSWER");
  if (answer.isEmpty()) return;
  auto* presser = new QTimer(&form);
  QObject::connect(presser, &QTimer::timeout, [answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    QAbstractButton* button =
        box->button(answer == QStringLiteral("yes") ? QMessageBox::Yes : QMessageBox::No);
    if (button != nullptr) button->click();
  });
  presser->start(50);
}

void TypeAndDump(h4::TForm1& form) {
  const QString typed = qEnvironmentVariable("H4TEXT_TEST_TYPE");
  for (const QChar c : typed) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(form.vmText, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(form.vmText, &release);
  }
  const QString dump = qEnvironmentVariable("H4TEXT_TEST_DUMP");
  if (dump.isEmpty()) return;
  // Written aside and renamed, so that the test never reads half a dump.
  QFile file(dump + QStringLiteral(".part"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(form.vmText->toPlainText().toUtf8() + "\n--- Log ---\n" +
             form.Log->toPlainText().toUtf8() + "\n");
  file.close();
  QFile::remove(dump);
  file.rename(dump);
  if (qEnvironmentVariable("H4TEXT_TEST_QUIT") == QStringLiteral("yes")) form.close();
}

}  // namespace

int main(int argc, char* argv[]) {
  return h4::RunWindowProgram(argc, argv,
                              {.beforeShow = PressEveryQuestion, .afterStart = TypeAndDump});
}
