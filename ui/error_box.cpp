/*
 * Builds a message box on the stack and runs it in its own event loop until it is closed.
 */
#include "ui/error_box.h"

#include <QMessageBox>

#include "common/program.h"

namespace h4 {

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramTitle), message,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.exec();
}

}  // namespace h4
