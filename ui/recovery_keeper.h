#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/recovery_store.h"
#include "app/session.h"
#include "common/window_layer.h"

class QTimer;

namespace h4 {

class TForm1;

// Keeps the main window's recovery copy up to date: about a second after the
// view's text or the image changed, it writes the unsaved work to the window's
// copy in the state folder (RecoveryStore); once no work is unsaved, or the
// window has closed, the copy is removed. The copy's format and its folder's
// rules are the core's; this only times the writes.
class RecoveryKeeper : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDelayMs = 1000;

  // `window` gets the Log lines of a copy that cannot be written and of a
  // state folder that cannot be used. Not owned.
  // The work is `session`'s, the text `form`'s view's. Not owned.
  RecoveryKeeper(TForm1& form, Session& session, WindowLayer& window, const RecoveryPlace& place);
  ~RecoveryKeeper() override;

  // After any change of the text or the image: with unsaved work, writes the
  // copy kDelayMs later (one write for the changes meanwhile); with none,
  // removes the copy now.
  void WorkChanged();
  // Writes (or removes) the copy now, as the timer would. False when the
  // work is unsaved and its copy could not be written (the Log says why).
  [[nodiscard]] bool WriteNow();
  // The window closed on purpose: the copy goes and nothing is written again.
  void Discard();
  // The recovered work's own copy could not be written: the store's claimed
  // copy, the only one of the work on disk, stays claimed by this window until
  // its own copy is written, or the work is saved or dropped; then it goes.
  void HoldClaimUntilWritten();

  RecoveryStore& Store() { return *store_; }
  QTimer* Timer() const { return timer_; }

 private:
  bool HasUnsavedWork() const;
  // Deletes the claimed copy held by HoldClaimUntilWritten, if any.
  void DropHeldClaim();

  TForm1& form_;
  Session& session_;
  WindowLayer& window_;
  std::unique_ptr<RecoveryStore> store_;
  QTimer* timer_;
  bool discarded_ = false;
  bool written_ = false;
  bool failureLogged_ = false;
  bool claimHeld_ = false;
};

// The folder of the recovery copies: $XDG_STATE_HOME/h4text/recovery when
// that is set, else the program's local data folder (QStandardPaths::
// AppLocalDataLocation) + "/recovery". In Qt's test mode, always the latter:
// tests never touch the user's folders.
QString DefaultRecoveryFolder();
// That folder, in the state folder it lies in ($XDG_STATE_HOME, or the
// program's share of the local data folder), with the home folder as the
// place of a fresh folder when the state folder is not the user's alone
// (none in Qt's test mode).
RecoveryPlace DefaultRecoveryPlace();

}  // namespace h4
