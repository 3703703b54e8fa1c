// The yardstick of window_speed.sh: a plain Qt 6 main window with what the
// program's window shows at start (a menu bar of six menus, a text view over
// a read-only Log in a splitter, a status bar of two lines), none of the
// program's code. Its first paint is what any Qt 6 window of that kind costs.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Plain Qt 6 main window"));
  for (const char* menu : {"&File", "&Project", "&Search", "&View", "&Miscellaneous", "&Help"}) {
    QMenu* items = window.menuBar()->addMenu(QString::fromLatin1(menu));
    for (int i = 0; i < 8; ++i) items->addAction(QStringLiteral("Item %1").arg(i));
  }
  auto* split = new QSplitter(Qt::Vertical, &window);
  auto* text = new QPlainTextEdit(split);
  text->setFont(QFont(QStringLiteral("Courier New"), 9));
  auto* log = new QPlainTextEdit(split);
  log->setReadOnly(true);
  split->setSizes({300, 89});
  window.setCentralWidget(split);
  window.statusBar()->addWidget(new QLabel(QStringLiteral("Room: no ROM image loaded")));
  window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Ln 1, Col 1")));
  window.move(48, 55);
  window.resize(434, 476);
  window.show();
  return QApplication::exec();
}
