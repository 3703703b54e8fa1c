#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "interrupted_save.h"

namespace {

// The offscreen platform says, for each window shown, which window-manager
// hints it ignores; everything else Qt says is kept.
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QStringLiteral("This plugin does not support"))) {
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

// The window's tests run on Qt's offscreen platform unless another is asked
// for. Listing the tests needs no window system at all.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(DropOffscreenNotices);
  // Settings and other standard places go to test folders, never the user's.
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  // One settings file and one state folder per run, so that runs side by
  // side (ctest -j) never see each other's recent files or recovery copies.
  QApplication::setOrganizationName(QStringLiteral("h4text-tests"));
  QApplication::setApplicationName(QStringLiteral("ui-%1").arg(::getpid()));
  // A run as the child of a test, in place of the tests.
  if (const std::optional<int> role = h4::test::RunInterruptedSaveRole()) return *role;
  const int result = RUN_ALL_TESTS();
  const QString settings = QSettings().fileName();
  QFile::remove(settings);
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
  return result;
}
