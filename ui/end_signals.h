#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace h4 {

// SIGTERM, SIGHUP and SIGINT (a logout, a kill, Ctrl+C in the terminal that
// started the window) end the window as they always did, but only after
// `lastWords` ran in the event loop: the window writes its pending recovery
// copy there. A save under way when one comes is stopped first (its new
// file removed, the old file left whole). A signal the program was started
// with ignored (nohup's SIGHUP) stays ignored. One object at a time.
class EndSignals : public QObject {
  Q_OBJECT

 public:
  explicit EndSignals(std::function<void()> lastWords, QObject* parent = nullptr);
  ~EndSignals() override;

 private:
  void SignalCame();

  std::function<void()> lastWords_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace h4
