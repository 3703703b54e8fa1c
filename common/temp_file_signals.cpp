#include "common/temp_file_signals.h"

#if !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#endif

namespace h4 {

#if !defined(__EMSCRIPTEN__)

// The signals that remove the new file before they end the program.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Room for a temporary file's path, kept where the signal handler can read
// it without allocating.
constexpr std::size_t kTempPathRoom = 4096;

// One save under way (several threads may save at once).
struct TempSlot {
  std::atomic<bool> taken{false};
  // Set once `path` holds the new file's name, cleared before it goes.
  std::atomic<bool> armed{false};
  char path[kTempPathRoom];
};

namespace {

TempSlot tempSlots[8];

// How many threads are inside a SignalsHeld, and the cleanup signal that
// came meanwhile (0 for none). A signal comes to any thread that does not
// block it, so holding it in the saving thread alone is not enough: the
// handler, wherever it runs, leaves the ending to the last thread to let go.
std::atomic<int> holders{0};
std::atomic<int> heldSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The signal handler: removes every new file under way, then ends the
// program as the signal would have; while a thread holds the signals, it
// only records the signal for that thread. Only async-signal-safe calls.
void RemoveTempFilesAndEnd(int signal) {
  const int saved = errno;
  heldSignal.store(signal);
  if (holders.load() > 0) {
    errno = saved;
    return;
  }
  RemoveTempFilesNow();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs: raised again, it is
  // delivered, with its default action, once the handler returns.
  ::raise(signal);
  errno = saved;
}

// Puts the handler in place for each signal the program leaves to its
// default action; a signal the program ignores or handles itself is its own.
void WatchSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

// The last thread to let go of the signals sends a signal that came
// meanwhile to the process, which delivers it to a thread that lets it in.
void LetGo() {
  if (holders.fetch_sub(1) == 1) {
    if (const int signal = heldSignal.load(); signal != 0) ::kill(::getpid(), signal);
  }
}

}  // namespace

void RemoveTempFilesNow() {
  for (TempSlot& slot : tempSlots) {
    if (slot.armed.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
}

SignalsHeld::SignalsHeld() {
  // The handler first: until it is in place a signal's default action
  // would end the program from another thread at once.
  WatchSignals();
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCleanupSignals) sigaddset(&set, signal);
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  holders.fetch_add(1);
  if (heldSignal.load() != 0) {
    LetGo();
    // Waits, with the cleanup signals let in, for the signal that ends
    // the program (its own, sent again above, or another holder's).
    sigset_t waiting = previous_;
    for (const int signal : kCleanupSignals) sigdelset(&waiting, signal);
    for (;;) ::sigsuspend(&waiting);
  }
}

SignalsHeld::~SignalsHeld() {
  LetGo();
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

TempFileWatch::TempFileWatch(const std::string& path) {
  if (path.size() >= kTempPathRoom) return;
  WatchSignals();
  for (TempSlot& slot : tempSlots) {
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.armed.store(true, std::memory_order_release);
    slot_ = &slot;
    return;
  }
}

TempFileWatch::~TempFileWatch() { Release(); }

void TempFileWatch::Release() {
  if (slot_ == nullptr) return;
  slot_->armed.store(false, std::memory_order_release);
  slot_->taken.store(false, std::memory_order_release);
  slot_ = nullptr;
}

#else

struct TempSlot {};

void RemoveTempFilesNow() {}
SignalsHeld::SignalsHeld() {}
SignalsHeld::~SignalsHeld() {}
TempFileWatch::TempFileWatch(const std::string&) {}
TempFileWatch::~TempFileWatch() {}
void TempFileWatch::Release() {}

#endif

}  // namespace h4
