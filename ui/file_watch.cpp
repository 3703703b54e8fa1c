/*
 * Notices when another program changes the text view's file or the cartridge image's file, and
 * asks whether to reload it. Both watches build on WatchedFile: a change to the file or its folder
 * starts a single-shot timer, whose timeout calls the watch's CheckNow. That compares the file's
 * present stamp with the one the session holds and with kept_, the state already dealt with, so
 * that one change leads to one question. Follow has to be called when the session's path changes,
 * since a check does nothing while the two paths differ.
 */
#include "ui/file_watch.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "app/save_text_data.h"
#include "rom/disk_change.h"

namespace h4 {

WatchedFile::WatchedFile(QObject* owner, const QString& timerName, int settleMs,
                         const std::function<void()>& check)
    : watcher_(new QFileSystemWatcher(owner)), settle_(new QTimer(owner)) {
  settle_->setObjectName(timerName);
  settle_->setSingleShot(true);
  settle_->setInterval(settleMs);
  QObject::connect(settle_, &QTimer::timeout, owner, check);
  // Starting a running timer begins its wait again, so a burst ends in one check: with settleMs
  // 100, changes at 0, 60 and 120 ms give a check at about 220 ms. The lambda holds `this`, so the
  // object must stay where it was built for as long as the owner can receive these signals.
  const auto changed = [this] {
    if (!path_.empty()) settle_->start();
  };
  QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, owner, changed);
  QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, owner, changed);
}

bool WatchedFile::Follow(const std::string& path) {
  if (path == path_) return false;
  // Qt prints a warning when removePaths gets an empty list, hence the tests.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  path_ = path;
  if (path_.empty()) return true;
  const QString file = QFile::decodeName(path_.c_str());
  watcher_->addPath(file);
  watcher_->addPath(QFileInfo(file).absolutePath());
  return true;
}

bool WatchedFile::Later(const Session& session) {
  if (!asking_ && !session.Running() && QApplication::activeModalWidget() == nullptr) return false;
  // The timer is what brings the check back: it tries again after each settle time until nothing
  // stands in the way.
  settle_->start();
  return true;
}

YesNoAnswer WatchedFile::Ask(WindowLayer& window, const std::string& question) {
  // Should the timer fire while the question is open, Later finds this flag set and puts the check
  // off, so no second question opens over the first.
  asking_ = true;
  const YesNoAnswer answer =
      window.AskYesNo(question, kChangedOnDiskCaption, EscapeAnswers::kCancelled);
  asking_ = false;
  return answer;
}

void WatchedFile::Rewatch() {
  const QString file = QFile::decodeName(path_.c_str());
  if (QFileInfo::exists(file) && !watcher_->files().contains(file)) watcher_->addPath(file);
}

ViewFileWatch::ViewFileWatch(QObject* parent, Session& session, WindowLayer& window, Reload reload,
                             KeepAsChanged keepAsChanged)
    : QObject(parent),
      session_(session),
      window_(window),
      reload_(std::move(reload)),
      keepAsChanged_(std::move(keepAsChanged)),
      file_(this, QStringLiteral("ViewFileSettle"), kSettleMs, [this] { CheckNow(); }) {
  setObjectName(QStringLiteral("ViewFileWatch"));
}

void ViewFileWatch::Follow() {
  // An answer given for one file says nothing about another, so it is forgotten, but only when the
  // path really changes.
  if (file_.Follow(session_.TextView.TextPath)) kept_.reset();
}

void ViewFileWatch::CheckNow() {
  const std::string& path = file_.Path();
  if (path.empty() || session_.TextView.TextPath != path) return;
  // Not in the middle of a command, a question or a dialog: later.
  if (file_.Later(session_)) return;
  // Comes before the stamp is read, so that a write following the reading is reported by the
  // renewed watch.
  file_.Rewatch();
  const std::optional<ContentStamp> now = ContentStampOfFile(path);
  // The view's own save, or a file only touched.
  if (now == session_.TextView.TextFileStamp) return;
  // The outer optional tells whether anything was kept at all, the inner one whether the file
  // existed. A removed file is therefore reported once, although other changes in its folder lead
  // to further checks.
  if (kept_ && *kept_ == now) return;
  // Holds the stamp read before the question. If the file changes again while the question is
  // open, the next check finds a different stamp and asks anew.
  kept_ = now;
  if (!now) {
    window_.AppendLog("Warning: '" + path +
                      "' was removed or renamed by another program; the text view keeps its "
                      "text, not saved to any file.");
    keepAsChanged_();
    return;
  }
  const std::string question =
      session_.TextView.TextModified
          ? "'" + path +
                "' was changed by another program, and the text view holds changes not saved "
                "to it. Reload the file and drop the text view's changes?"
          : "'" + path + "' was changed by another program. Reload it?";
  const YesNoAnswer answer = file_.Ask(window_, question);
  if (answer == YesNoAnswer::kYes) {
    // After a Yes nothing is being kept any more, so the same contents turning up again later are
    // asked about again.
    kept_.reset();
    reload_();
  } else {
    // Escape lands here too: any answer but Yes keeps the view's text.
    keepAsChanged_();
  }
}

ImageFileWatch::ImageFileWatch(QObject* parent, Session& session, WindowLayer& window,
                               Reload reload)
    : QObject(parent),
      session_(session),
      window_(window),
      reload_(std::move(reload)),
      file_(this, QStringLiteral("ImageFileSettle"), kSettleMs, [this] { CheckNow(); }) {
  setObjectName(QStringLiteral("ImageFileWatch"));
}

void ImageFileWatch::Follow() {
  const RomImage& rom = session_.RomImage;
  // A file the image was read from, as a regular file; not bytes handed in,
  // nor a stream.
  if (file_.Follow(IsRomLoaded(rom) && rom.DiskStamp ? rom.RomPath : std::string())) kept_.reset();
}

void ImageFileWatch::KeepAsChanged() {
  static_cast<void>(session_.Run([this] { session_.RomImage.RomModified = true; }));
}

void ImageFileWatch::CheckNow() {
  const RomImage& rom = session_.RomImage;
  const std::string& path = file_.Path();
  if (path.empty() || !IsRomLoaded(rom) || rom.RomPath != path || !rom.DiskStamp) return;
  // Not in the middle of a command, a question or a dialog: later.
  if (file_.Later(session_)) return;
  file_.Rewatch();
  const std::optional<FileStamp> now = StampOfFile(path);
  // The window's own save or load.
  if (now == rom.DiskStamp) return;
  if (kept_ && *kept_ == now) return;
  if (!now) {
    // Not a regular file now: nothing to compare.
    if (QFileInfo::exists(QFile::decodeName(path.c_str()))) return;
    kept_ = now;
    window_.AppendLog("Warning: '" + path +
                      "' was removed or renamed by another program; the ROM data stays in "
                      "memory, not saved to any file.");
    KeepAsChanged();
    return;
  }
  // Touched, or written with the bytes it held: nothing to ask.
  if (!FindDiskChange(rom).changed) {
    // The image still has its old DiskStamp, so without this each later check would compare the
    // bytes again for the same touch.
    kept_ = now;
    return;
  }
  kept_ = now;
  const std::string question =
      rom.RomModified
          ? "'" + path +
                "' was changed by another program, and the ROM data holds changes not saved to "
                "it. Reload the file and drop the ROM data's changes?"
          : "'" + path + "' was changed by another program. Reload it?";
  const YesNoAnswer answer = file_.Ask(window_, question);
  if (answer == YesNoAnswer::kYes) {
    kept_.reset();
    reload_();
    return;
  }
  window_.AppendLog("Warning: '" + path +
                    "' was changed by another program; the ROM data stays as it was, and Save "
                    "ROM file asks before it writes over that change.");
  KeepAsChanged();
}

}  // namespace h4
