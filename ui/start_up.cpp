#include "ui/start_up.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <exception>

#include "common/program.h"
#include "ui/About.h"
#include "ui/error_box.h"
#include "ui/main_window.h"
#include "ui/pictures.h"

namespace h4 {

int RunWindowProgram(int argc, char* argv[], const StartAdditions& additions) {
  QApplication application(argc, argv);
  try {
    // The settings file and the state folder go by these names.
    QApplication::setOrganizationName(QStringLiteral("h4text"));
    QApplication::setApplicationName(QStringLiteral("h4text"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
    QApplication::setWindowIcon(ProgramIconSet());
    TForm1 Form1;
    TAboutBox AboutBox;
    Form1.SetAboutBox(&AboutBox);
    if (additions.beforeShow) additions.beforeShow(Form1);
    Form1.show();
    QTimer::singleShot(0, &Form1, [&Form1, &additions] {
      Form1.OfferRecovery();
      if (additions.afterStart) additions.afterStart(Form1);
    });
    QApplication::exec();
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowErrorBox(nullptr, QStringLiteral("Unknown error."));
  }
  return 0;
}

}  // namespace h4
