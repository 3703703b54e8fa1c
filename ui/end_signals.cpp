#include "ui/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "common/temp_file_signals.h"

namespace h4 {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The two ends of the pipe the handler tells the event loop through.
int pipeEnds[2] = {-1, -1};

// Stops a save under way and tells the event loop which signal came. Only
// async-signal-safe calls.
void TellTheLoop(int signal) {
  const int saved = errno;
  RemoveTempFilesNow();
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t sent = ::write(pipeEnds[1], &number, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> lastWords, QObject* parent)
    : QObject(parent), lastWords_(std::move(lastWords)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::SignalCame);
  for (const int signal : kEndSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = TellTheLoop;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  for (const int signal : kEndSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == TellTheLoop) {
      ::signal(signal, SIG_DFL);
    }
  }
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void EndSignals::SignalCame() {
  unsigned char number = 0;
  if (::read(pipeEnds[0], &number, 1) != 1) return;
  notifier_->setEnabled(false);
  if (lastWords_) lastWords_();
  // Ends as the signal would have: its default action, the same exit status.
  const int signal = number;
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

}  // namespace h4
