/*
 * Composes the main window's title from the view's file and changed state.
 */
#include "ui/window_title.h"

#include <QFile>
#include <QFileInfo>

#include "common/program.h"

namespace h4 {

QString MainWindowTitle(const std::string& viewFile, bool modified) {
  const QString program = QString::fromLatin1(kProgramTitle);
  if (viewFile.empty()) return modified ? program + QStringLiteral("[*]") : program;
  // modified is not needed here: Qt shows or hides the mark by the window's own modified state.
  return QFileInfo(QFile::decodeName(viewFile.c_str())).fileName() + QStringLiteral("[*] - ") +
         program;
}

}  // namespace h4
