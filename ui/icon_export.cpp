// h4text-icons: writes the program's icon as PNG files for the desktop's icon
// theme, one per size, as DIR/NxN/apps/h4text.png. Run at build time.
//
//   h4text-icons DIR SIZE...

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "ui/pictures.h"

int main(int argc, char* argv[]) {
  // Drawing needs no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fputs("usage: h4text-icons DIR SIZE...\n", stderr);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    bool isNumber = false;
    const int size = QString::fromLatin1(argv[i]).toInt(&isNumber);
    if (!isNumber || size < 1 || size > 1024) {
      std::fprintf(stderr, "h4text-icons: not a size: %s\n", argv[i]);
      return 2;
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    const QString file = folder + QStringLiteral("/h4text.png");
    if (!QDir().mkpath(folder) || !h4::ProgramIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "h4text-icons: could not write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
