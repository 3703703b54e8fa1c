/*
 * Runs the image in memory in an external emulator and clears up after it. Run has a private copy
 * prepared, starts the emulator detached and keeps the run with its process id in running_; from
 * then on a timer calls Poll, which removes the copy and logs the end once that process is gone.
 * SetEmulator stores the program's path in the settings, from which Run reads it anew each time.
 */
#include "ui/emulator_runner.h"

#include <signal.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <cerrno>
#include <exception>
#include <filesystem>

#include "ui/error_box.h"
#include "ui/main_window.h"

namespace h4 {

namespace {

// A key that was never set gives an empty string, which SetEmulator tests for before it takes the
// path apart.
std::string SettingOf(const char* key) {
  return QFile::encodeName(QSettings().value(QString::fromLatin1(key)).toString()).toStdString();
}

// Signal 0 delivers nothing and just tests whether the process exists. Only ESRCH counts as ended:
// a failure with EPERM means the process is there but may not be signalled.
bool Ended(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

EmulatorRunner::EmulatorRunner(TForm1& form, WindowLayer& window)
    : QObject(&form), form_(form), window_(window), poll_(new QTimer(this)) {
  setObjectName(QStringLiteral("EmulatorRunner"));
  form.Edit1->addSeparator()->setObjectName(QStringLiteral("N6"));
  RunItem = form.Edit1->addAction(QStringLiteral("&Run in emulator"));
  RunItem->setObjectName(QStringLiteral("RunInEmulator1"));
  RunItem->setShortcut(QKeySequence(Qt::Key_F5));
  SetItem = form.Edit1->addAction(QStringLiteral("Set e&mulator..."));
  SetItem->setObjectName(QStringLiteral("SetEmulator1"));
  // An error escaping a command ends that command alone, as in the window's
  // other commands.
  const auto guarded = [this](void (EmulatorRunner::*command)()) {
    return [this, command] {
      try {
        (this->*command)();
      } catch (const std::exception& error) {
        ShowErrorBox(&form_, QString::fromLocal8Bit(error.what()));
      }
    };
  };
  connect(RunItem, &QAction::triggered, this, guarded(&EmulatorRunner::Run));
  connect(SetItem, &QAction::triggered, this, guarded(&EmulatorRunner::SetEmulator));
  poll_->setObjectName(QStringLiteral("EmulatorPoll"));
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &EmulatorRunner::Poll);
}

void EmulatorRunner::RemoveLeftCopies() {
  std::vector<std::string> ours;
  for (const Running& running : running_) ours.push_back(running.run.copy.folder);
  RemoveLeftEmulatorCopies(CopyBase(), ours);
}

std::string EmulatorRunner::CopyBase() { return QFile::encodeName(QDir::tempPath()).toStdString(); }

void EmulatorRunner::Run() {
  RemoveLeftCopies();
  std::optional<EmulatorRun> run =
      PrepareEmulatorRun(form_.TheSession().RomImage, SettingOf(kSettingKey),
                         qEnvironmentVariable("PATH").toStdString(), CopyBase(), window_);
  if (!run) return;
  QStringList arguments;
  for (const std::string& argument : run->arguments)
    arguments << QFile::decodeName(argument.c_str());
  qint64 pid = 0;
  // A detached process reports no end through QProcess, so the pid filled in here is what Poll has
  // to go by. The copy's folder becomes the emulator's working directory.
  if (!QProcess::startDetached(QFile::decodeName(run->program.c_str()), arguments,
                               QFile::decodeName(run->copy.folder.c_str()), &pid)) {
    window_.AppendLog(EmulatorNotStartedLine(*run));
    // This run never enters running_, so Poll would not remove its copy; it has to go here.
    RemoveEmulatorCopy(run->copy);
    return;
  }
  NoteEmulatorProcess(run->copy, static_cast<long>(pid));
  window_.AppendLog(EmulatorStartedLine(*run));
  // Moves the run away, so whatever still reads *run must come before this line.
  running_.push_back({std::move(*run), pid});
  poll_->start();
}

void EmulatorRunner::SetEmulator() {
  const std::string current = SettingOf(kSettingKey);
  // The dialog opens at the program set, named in its field; the field
  // never keeps the file the last command opened.
  const std::string folder = current.empty()
                                 ? std::string("/usr/bin")
                                 : std::filesystem::path(current).parent_path().string();
  const std::optional<std::string> chosen =
      window_.AskOpenFile({"Set emulator", "Programs|*", folder, current});
  if (!chosen || chosen->empty()) return;
  // Tested before anything is stored, so a refused choice leaves the former setting in place.
  if (!FindEmulator(*chosen, "")) {
    window_.AppendLog("Error: '" + *chosen + "' is not a program that can be run.");
    return;
  }
  QSettings().setValue(QString::fromLatin1(kSettingKey), QFile::decodeName(chosen->c_str()));
  window_.AppendLog(EmulatorSetLine(*chosen));
}

void EmulatorRunner::Poll() {
  for (auto it = running_.begin(); it != running_.end();) {
    if (!Ended(it->pid)) {
      ++it;
      continue;
    }
    RemoveEmulatorCopy(it->run.copy);
    window_.AppendLog(EmulatorEndedLine(it->run));
    // erase returns the element after the removed one, so the loop must not advance `it` again
    // here.
    it = running_.erase(it);
  }
  // With no run left there is nothing to poll for; the next successful Run starts the timer again.
  if (running_.empty()) poll_->stop();
}

}  // namespace h4
