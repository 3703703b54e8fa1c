#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "app/session.h"
#include "common/window_layer.h"

class QFileSystemWatcher;
class QTimer;

namespace h4 {

// The file a watch follows: a watch of the file and of its folder (a program
// that saves by renaming a new file over the old one replaces the file
// watched: its folder tells), whose changes are waited out for `settleMs`
// before `check` runs. Its watcher and timer are children of `owner`.
class WatchedFile {
 public:
  WatchedFile(QObject* owner, const QString& timerName, int settleMs,
              const std::function<void()>& check);

  // Watches `path` instead (nothing when it is empty); false when it is the
  // one watched already.
  bool Follow(const std::string& path);
  // Whether a check must wait, in the middle of a command, of its own
  // question or of another question or dialog; if so, it runs again once
  // that may be over.
  bool Later(const Session& session);
  // Asks the watch's question about the file (kChangedOnDiskCaption; Escape
  // cancels); checks wait while it is open.
  YesNoAnswer Ask(WindowLayer& window, const std::string& question);
  // Watches the file itself again when it exists and is not watched (a
  // rename over it ends the watch of the file it replaced).
  void Rewatch();

  // The file watched; empty when none.
  const std::string& Path() const { return path_; }

 private:
  QFileSystemWatcher* watcher_;
  QTimer* settle_;
  std::string path_;
  bool asking_ = false;
};

// Watches the file the text view holds. When another program (another
// editor, another window of this program) changes it, the window asks before
// it reloads: Yes reloads it (dropping the view's unsaved changes, which the
// question names), No keeps the view's text, which then counts as changed, so
// that nothing closes without asking and a save over the file asks first
// (SaveTextData). A file removed or renamed away gets a Log line and the
// view's text counts as changed. The window's own saves, and a file only
// touched, ask nothing: the file still holds what the view wrote or read
// (TextViewState::TextFileStamp). The question waits while a command runs
// or another question or dialog is open.
class ViewFileWatch : public QObject {
  Q_OBJECT

 public:
  // How long a burst of writes to the file is waited out before it is read.
  static constexpr int kSettleMs = 100;

  using Reload = std::function<void()>;
  using KeepAsChanged = std::function<void()>;

  // `reload` opens the view's file anew without asking about the view's
  // text; `keepAsChanged` marks the view's text as changed. None is owned.
  ViewFileWatch(QObject* parent, Session& session, WindowLayer& window, Reload reload,
                KeepAsChanged keepAsChanged);

  // After a command: watches the view's file, when it is another one now.
  void Follow();
  // Reads the file and asks, as a change seen on disk leads to.
  void CheckNow();

  // The file watched; empty when none.
  const std::string& Watched() const { return file_.Path(); }

 private:
  Session& session_;
  WindowLayer& window_;
  Reload reload_;
  KeepAsChanged keepAsChanged_;
  WatchedFile file_;
  // What the file held when the user last kept the view's text over it
  // (nullopt: it was gone), so that the same bytes are not asked about again.
  std::optional<std::optional<ContentStamp>> kept_;
};

// Watches the cartridge file the image was loaded from, as ViewFileWatch
// watches the view's file. When another program (the companion, another
// window on the same cartridge) changes its bytes, the window asks at once:
// Yes loads the file anew (dropping the image's unsaved changes, which the
// question names); No keeps the image as it is, counted as changed, and
// says in the Log that Save ROM file asks before it writes over the other
// change (SaveRomFile). A file removed or renamed away gets a Log line and
// the image counts as changed. The window's own saves, and a file only
// touched or written with the same bytes, ask nothing. Only regular files
// are watched; the question waits while a command runs or another question
// or dialog is open, and nothing is ever reloaded without asking.
class ImageFileWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSettleMs = ViewFileWatch::kSettleMs;

  using Reload = std::function<void()>;

  // `reload` opens the image's file anew, the image's changes already
  // dropped. Not owned.
  ImageFileWatch(QObject* parent, Session& session, WindowLayer& window, Reload reload);

  // After a command: watches the image's file, when it is another one now.
  void Follow();
  // Looks at the file and asks, as a change seen on disk leads to.
  void CheckNow();

  // The file watched; empty when none.
  const std::string& Watched() const { return file_.Path(); }

 private:
  // Counts the image as changed (inside a command, so that the panels know).
  void KeepAsChanged();

  Session& session_;
  WindowLayer& window_;
  Reload reload_;
  WatchedFile file_;
  // The file as it was when the user last kept the image over it (nullopt:
  // it was gone), so that the same change is not asked about again.
  std::optional<std::optional<FileStamp>> kept_;
};

}  // namespace h4
