#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "common/program.h"
#include "ui/About.h"
#include "ui/error_box.h"
#include "ui/main_window.h"
#include "ui/pictures.h"

namespace {

// Hooks for the tests that run this very program (a crash, then a start that
// recovers), read from the environment and inert without it:
// H4TEXT_TEST_ANSWER ("yes" or "no") presses that button of every question,
// H4TEXT_TEST_TYPE is typed into the text view once the start is done, and
// H4TEXT_TEST_DUMP names a file that then gets the view's text, a line
// "--- Log ---" and the Log.
void RunTestHooks(h4::TForm1& form) {
  const QString answer = qEnvironmentVariable("H4TEXT_TEST_ANSWER");
  if (!answer.isEmpty()) {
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
}

void RunTestHooksAfterStart(h4::TForm1& form) {
  const QString typed = qEnvironmentVariable("H4TEXT_TEST_TYPE");
  for (const QChar c : typed) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(form.vmText, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(form.vmText, &release);
  }
  const QString dump = qEnvironmentVariable("H4TEXT_TEST_DUMP");
  if (dump.isEmpty()) return;
  QFile file(dump + QStringLiteral(".part"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(form.vmText->toPlainText().toUtf8() + "\n--- Log ---\n" +
             form.Log->toPlainText().toUtf8() + "\n");
  file.close();
  QFile::remove(dump);
  file.rename(dump);
}

}  // namespace

// Start-up: the application, its title, the main window, the about box
// (hidden), then, once the window shows, the offer to recover work a window
// that did not close left, and the event loop until the main window has
// closed. An error that escapes any of this is shown in the error box and
// ends the program.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  try {
    // The settings file and the state folder go by these names.
    QApplication::setOrganizationName(QStringLiteral("h4text"));
    QApplication::setApplicationName(QStringLiteral("h4text"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(h4::kProgramTitle));
    QApplication::setWindowIcon(h4::ProgramIconSet());
    h4::TForm1 Form1;
    h4::TAboutBox AboutBox;
    Form1.SetAboutBox(&AboutBox);
    RunTestHooks(Form1);
    Form1.show();
    QTimer::singleShot(0, &Form1, [&Form1] {
      Form1.OfferRecovery();
      RunTestHooksAfterStart(Form1);
    });
    QApplication::exec();
  } catch (const std::exception& error) {
    h4::ShowErrorBox(nullptr, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    h4::ShowErrorBox(nullptr, QStringLiteral("Unknown error."));
  }
  return 0;
}
