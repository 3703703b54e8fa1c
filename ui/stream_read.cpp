#include "ui/stream_read.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "common/file_access.h"

namespace h4 {

namespace {

// How often an idle stream is looked at, and how much one turn of the event
// loop takes from it at most (so that a fast writer never holds the window).
constexpr int kPollMs = 5;
constexpr std::size_t kPiece = 64 * 1024;
constexpr int kPiecesPerTurn = 16;

QString ProgressText(const std::string& path, std::int64_t bytes) {
  return QStringLiteral("Reading '%1' as another program writes it: %2 bytes so far.")
      .arg(QFile::decodeName(path.c_str()), QLocale::c().toString(static_cast<qlonglong>(bytes)));
}

}  // namespace

int CopyStreamShowingProgress(int fd, const std::string& path, std::FILE* into) {
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  QProgressDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("StreamReadProgress"));
  dialog.setWindowTitle(QStringLiteral("Reading..."));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setRange(0, 0);  // how much will come is not known
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(kShowStreamProgressAfterMs);
  dialog.setLabelText(ProgressText(path, std::max<long>(std::ftell(into), 0)));

  QEventLoop loop;
  int result = 0;
  // What came before the copy began is in `into` already.
  std::int64_t total = std::max<std::int64_t>(std::ftell(into), 0);
  std::vector<char> piece(kPiece);
  const auto finish = [&](int error) {
    result = error;
    loop.exit();
  };
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // Its Cancel button, or the dialog's cancel().
    if (dialog.wasCanceled()) return finish(ECANCELED);
    for (int turn = 0; turn < kPiecesPerTurn; ++turn) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got == 0) return finish(0);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return finish(errno);
      }
      if (total + got > kLargestStream) return finish(EFBIG);
      if (std::fwrite(piece.data(), 1, static_cast<std::size_t>(got), into) !=
          static_cast<std::size_t>(got)) {
        return finish(errno != 0 ? errno : EIO);
      }
      total += got;
    }
    dialog.setLabelText(ProgressText(path, total));
  });
  QTimer::singleShot(kShowStreamProgressAfterMs, &loop, [&] { dialog.show(); });
  poll.start();
  loop.exec();
  poll.stop();
  return result;
}

}  // namespace h4
