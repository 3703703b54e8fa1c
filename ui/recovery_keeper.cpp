/*
 * Writes unsaved work to a recovery copy after a short wait and deletes the copy once nothing is
 * unsaved. WorkChanged starts a one-shot timer whose end runs WriteNow, which other code may also
 * call directly. Flags steer both: whether this window's copy was written, whether a claimed copy
 * is still held, and whether Discard has ended all writing. The two functions at the end choose
 * the folder.
 */
#include "ui/recovery_keeper.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <ctime>

#include "app/recovery_offer.h"
#include "common/reason_line.h"
#include "ui/main_window.h"

namespace h4 {

RecoveryKeeper::RecoveryKeeper(TForm1& form, Session& session, WindowLayer& window,
                               const RecoveryPlace& place)
    : QObject(&form),
      form_(form),
      session_(session),
      window_(window),
      store_(std::make_unique<RecoveryStore>(place)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("RecoveryKeeper"));
  timer_->setObjectName(QStringLiteral("RecoveryTimer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kDelayMs);
  connect(timer_, &QTimer::timeout, this, [this] { (void)WriteNow(); });
}

RecoveryKeeper::~RecoveryKeeper() = default;

bool RecoveryKeeper::HasUnsavedWork() const { return session_.HasUnsavedWork(); }

void RecoveryKeeper::WorkChanged() {
  if (discarded_) return;
  if (!HasUnsavedWork()) {
    timer_->stop();
    // `written_` spares the store a removal at each change while this window has no copy.
    if (written_) store_->Remove();
    written_ = false;
    DropHeldClaim();
    return;
  }
  // The first change starts the wait; later ones go with the same write.
  if (!timer_->isActive()) timer_->start();
}

bool RecoveryKeeper::WriteNow() {
  timer_->stop();
  if (discarded_) return true;
  if (!HasUnsavedWork()) {
    if (written_) store_->Remove();
    written_ = false;
    DropHeldClaim();
    return true;
  }
  // toRawText keeps no-break spaces, which toPlainText would turn into plain ones; its lines are
  // parted by U+2029, made newlines next.
  QString text = form_.vmText->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  const RecoveryCopy copy = SnapshotOfWork(session_, text.toStdU16String(),
                                           static_cast<std::int64_t>(std::time(nullptr)));

  const ReplaceResult saved = store_->Write(copy);
  for (const std::string& line : store_->TakeFolderLines()) window_.AppendLog(line);
  if (saved.Ok()) {
    written_ = true;
    failureLogged_ = false;
    // Only now, with the window's own copy written, may the claimed one go; after a failed write
    // it stays.
    DropHeldClaim();
    return true;
  }
  // Said once, not at every keystroke, until a write works again.
  if (failureLogged_) return false;
  failureLogged_ = true;
  window_.AppendLog("Error: Could not write the recovery copy '" + store_->CopyPath() + "'.");
  window_.AppendLog(ReasonLine(saved.Reason()));
  return false;
}

void RecoveryKeeper::Discard() {
  timer_->stop();
  store_->Remove();
  written_ = false;
  discarded_ = true;
  DropHeldClaim();
}

void RecoveryKeeper::HoldClaimUntilWritten() { claimHeld_ = true; }

void RecoveryKeeper::DropHeldClaim() {
  if (!claimHeld_) return;
  claimHeld_ = false;
  store_->DeleteClaimed();
}

QString DefaultRecoveryFolder() {
  const QByteArray state = qgetenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME counts as unset.
  if (!QStandardPaths::isTestModeEnabled() && !state.isEmpty() && state.startsWith('/')) {
    return QFile::decodeName(state) + QStringLiteral("/h4text/recovery");
  }
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
         QStringLiteral("/recovery");
}

RecoveryPlace DefaultRecoveryPlace() {
  const QString folder = DefaultRecoveryFolder();
  QString state = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
  // The added slash keeps "/u/st" from matching "/u/state/h4text/recovery". If the copies do not
  // lie under XDG_STATE_HOME, the shared data folder is tried, and failing that the recovery
  // folder stands as its own state folder.
  if (state.isEmpty() || !folder.startsWith(state + u'/')) {
    state = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  }
  if (!folder.startsWith(state + u'/')) state = folder;
  RecoveryPlace place;
  place.Folder = QFile::encodeName(folder).toStdString();
  place.StateFolder = QFile::encodeName(state).toStdString();
  if (!QStandardPaths::isTestModeEnabled()) {
    place.FallbackParent = QFile::encodeName(QDir::homePath()).toStdString();
  }
  return place;
}

}  // namespace h4
