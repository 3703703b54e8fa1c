#include <QApplication>
#include <exception>

#include "common/program.h"
#include "ui/About.h"
#include "ui/error_box.h"
#include "ui/main_window.h"
#include "ui/pictures.h"

// Start-up: the application, its title, the main window, the about box
// (hidden), then the event loop until the main window has closed. An error
// that escapes any of this is shown in the error box and ends the program.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  try {
    QApplication::setApplicationName(QString::fromLatin1(h4::kProgramTitle));
    QApplication::setWindowIcon(h4::ProgramIconSet());
    h4::TForm1 Form1;
    h4::TAboutBox AboutBox;
    Form1.SetAboutBox(&AboutBox);
    Form1.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    h4::ShowErrorBox(nullptr, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    h4::ShowErrorBox(nullptr, QStringLiteral("Unknown error."));
  }
  return 0;
}
