#include "ui/file_watch.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "app/save_text_data.h"
#include "rom/disk_change.h"

namespace h4 {

ViewFileWatch::ViewFileWatch(QObject* parent, Session& session, WindowLayer& window, Reload reload,
                             KeepAsChanged keepAsChanged)
    : QObject(parent),
      session_(session),
      window_(window),
      reload_(std::move(reload)),
      keepAsChanged_(std::move(keepAsChanged)),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this)) {
  setObjectName(QStringLiteral("ViewFileWatch"));
  settle_->setObjectName(QStringLiteral("ViewFileSettle"));
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &ViewFileWatch::CheckNow);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ViewFileWatch::Changed);
  // An editor that saves by renaming a new file over the old one replaces
  // the file watched: its folder tells.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &ViewFileWatch::Changed);
}

void ViewFileWatch::Follow() {
  const std::string& now = session_.TextView.TextPath;
  if (now == path_) return;
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  path_ = now;
  kept_.reset();
  if (path_.empty()) return;
  const QString file = QFile::decodeName(path_.c_str());
  watcher_->addPath(file);
  watcher_->addPath(QFileInfo(file).absolutePath());
}

void ViewFileWatch::Changed() {
  if (!path_.empty()) settle_->start();
}

void ViewFileWatch::CheckNow() {
  if (path_.empty() || session_.TextView.TextPath != path_) return;
  // Not in the middle of a command, a question or a dialog: later.
  if (asking_ || session_.Running() || QApplication::activeModalWidget() != nullptr) {
    settle_->start();
    return;
  }
  const QString file = QFile::decodeName(path_.c_str());
  if (QFileInfo::exists(file) && !watcher_->files().contains(file)) watcher_->addPath(file);
  const std::optional<ContentStamp> now = ContentStampOfFile(path_);
  // The view's own save, or a file only touched.
  if (now == session_.TextView.TextFileStamp) return;
  if (kept_ && *kept_ == now) return;
  kept_ = now;
  if (!now) {
    window_.AppendLog("Warning: '" + path_ +
                      "' was removed or renamed by another program; the text view keeps its "
                      "text, not saved to any file.");
    keepAsChanged_();
    return;
  }
  const std::string question =
      session_.TextView.TextModified
          ? "'" + path_ +
                "' was changed by another program, and the text view holds changes not saved "
                "to it. Reload the file and drop the text view's changes?"
          : "'" + path_ + "' was changed by another program. Reload it?";
  asking_ = true;
  const YesNoAnswer answer =
      window_.AskYesNo(question, kChangedOnDiskCaption, EscapeAnswers::kCancelled);
  asking_ = false;
  if (answer == YesNoAnswer::kYes) {
    kept_.reset();
    reload_();
  } else {
    keepAsChanged_();
  }
}

ImageFileWatch::ImageFileWatch(QObject* parent, Session& session, WindowLayer& window,
                               Reload reload)
    : QObject(parent),
      session_(session),
      window_(window),
      reload_(std::move(reload)),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this)) {
  setObjectName(QStringLiteral("ImageFileWatch"));
  settle_->setObjectName(QStringLiteral("ImageFileSettle"));
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &ImageFileWatch::CheckNow);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ImageFileWatch::Changed);
  // A program that saves by renaming a new file over the old one replaces
  // the file watched: its folder tells.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &ImageFileWatch::Changed);
}

void ImageFileWatch::Follow() {
  const RomImage& rom = session_.RomImage;
  // A file the image was read from, as a regular file; not bytes handed in,
  // nor a stream.
  const std::string now = IsRomLoaded(rom) && rom.DiskStamp ? rom.RomPath : std::string();
  if (now == path_) return;
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  path_ = now;
  kept_.reset();
  if (path_.empty()) return;
  const QString file = QFile::decodeName(path_.c_str());
  watcher_->addPath(file);
  watcher_->addPath(QFileInfo(file).absolutePath());
}

void ImageFileWatch::Changed() {
  if (!path_.empty()) settle_->start();
}

void ImageFileWatch::KeepAsChanged() {
  static_cast<void>(session_.Run([this] { session_.RomImage.RomModified = true; }));
}

void ImageFileWatch::CheckNow() {
  const RomImage& rom = session_.RomImage;
  if (path_.empty() || !IsRomLoaded(rom) || rom.RomPath != path_ || !rom.DiskStamp) return;
  // Not in the middle of a command, a question or a dialog: later.
  if (asking_ || session_.Running() || QApplication::activeModalWidget() != nullptr) {
    settle_->start();
    return;
  }
  const QString file = QFile::decodeName(path_.c_str());
  if (QFileInfo::exists(file) && !watcher_->files().contains(file)) watcher_->addPath(file);
  const std::optional<FileStamp> now = StampOfFile(path_);
  // The window's own save or load.
  if (now == rom.DiskStamp) return;
  if (kept_ && *kept_ == now) return;
  if (!now) {
    if (QFileInfo::exists(file)) return;  // not a regular file now: nothing to compare
    kept_ = now;
    window_.AppendLog("Warning: '" + path_ +
                      "' was removed or renamed by another program; the ROM data stays in "
                      "memory, not saved to any file.");
    KeepAsChanged();
    return;
  }
  // Touched, or written with the bytes it held: nothing to ask.
  if (!FindDiskChange(rom).changed) {
    kept_ = now;
    return;
  }
  kept_ = now;
  const std::string question =
      rom.RomModified
          ? "'" + path_ +
                "' was changed by another program, and the ROM data holds changes not saved to "
                "it. Reload the file and drop the ROM data's changes?"
          : "'" + path_ + "' was changed by another program. Reload it?";
  asking_ = true;
  const YesNoAnswer answer =
      window_.AskYesNo(question, kChangedOnDiskCaption, EscapeAnswers::kCancelled);
  asking_ = false;
  if (answer == YesNoAnswer::kYes) {
    kept_.reset();
    reload_();
    return;
  }
  window_.AppendLog("Warning: '" + path_ +
                    "' was changed by another program; the ROM data stays as it was, and Save "
                    "ROM file asks before it writes over that change.");
  KeepAsChanged();
}

}  // namespace h4
