#pragma once

#include <string>
#if !defined(__EMSCRIPTEN__)
#include <signal.h>
#endif

namespace h4 {

// The signals SIGINT, SIGTERM and SIGHUP, while the program leaves them to
// their default action, remove every new file a save is writing before they
// end the program, whichever of its threads they come to. This is the part
// of a safe replace (ReplaceFileContent) that deals with them.

// Keeps the cleanup signals from ending the program while it lives, in
// every thread: for the steps between which a signal would leave a new file
// behind or remove one that is no longer the program's. The calling thread
// blocks them; a handler run by another thread meanwhile records the signal,
// and the last thread to let go sends it again to the process. A thread that
// comes to hold them after a signal came only waits for the end. In the
// page, which runs in a browser, there are no signals: it does nothing.
class SignalsHeld {
 public:
  SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld();

 private:
#if !defined(__EMSCRIPTEN__)
  sigset_t previous_;
#endif
};

// Removes every new file a save is writing now, as a cleanup signal does.
// Only async-signal-safe calls: for a program that handles those signals
// itself (the window, which writes its recovery copy before it ends), in
// its handler. The save under way then fails, and the old file stays whole.
void RemoveTempFilesNow();

struct TempSlot;

// Has the new file at `path` removed by a cleanup signal until Release.
// A path too long for its room, or a save beyond the slots, goes without.
class TempFileWatch {
 public:
  explicit TempFileWatch(const std::string& path);
  TempFileWatch(const TempFileWatch&) = delete;
  TempFileWatch& operator=(const TempFileWatch&) = delete;
  ~TempFileWatch();
  void Release();

 private:
  TempSlot* slot_ = nullptr;
};

}  // namespace h4
