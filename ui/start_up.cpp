#include "ui/start_up.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/program.h"
#include "ui/About.h"
#include "ui/command_line.h"
#include "ui/end_signals.h"
#include "ui/error_box.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/recovery_keeper.h"

namespace h4 {

namespace {

// Names relative to the folder the program was started in, made whole.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& file : files) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    paths.push_back(ec ? file : path.lexically_normal().string());
  }
  return paths;
}

// Runs `then` once, on the event loop's turn after `window` painted its
// first frame (or after kLongestWaitMs, should no frame come, such as for a
// window that starts minimised): what the start does after showing the
// window never holds up its first frame.
class FirstFrameWatch : public QObject {
 public:
  static constexpr int kLongestWaitMs = 500;

  FirstFrameWatch(QWidget& window, std::function<void()> then)
      : QObject(&window), then_(std::move(then)) {
    window.installEventFilter(this);
    QTimer::singleShot(kLongestWaitMs, this, [this] { Run(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Run(); });
    return QObject::eventFilter(watched, event);
  }

 private:
  void Run() {
    if (!then_) return;
    parent()->removeEventFilter(this);
    std::exchange(then_, nullptr)();
  }

  std::function<void()> then_;
};

void AfterFirstFrame(QWidget& window, std::function<void()> then) {
  new FirstFrameWatch(window, std::move(then));
}

}  // namespace

int RunWindowProgram(int argc, char* argv[], const StartAdditions& additions) {
  // --help and --version answer on the terminal, before any display is needed.
  const WindowCommandLine line =
      ReadWindowCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (line.action) {
    case WindowCommandLine::Action::kHelp:
      return std::fputs(WindowUsage().c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    case WindowCommandLine::Action::kVersion:
      return std::fputs(WindowVersion().c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    case WindowCommandLine::Action::kRefused:
      std::fprintf(stderr, "%s\n%s", line.refusal.c_str(), WindowUsage().c_str());
      return 2;
    case WindowCommandLine::Action::kStart:
      break;
  }
  QApplication application(argc, argv);
  try {
    // The settings file and the state folder go by these names.
    QApplication::setOrganizationName(QStringLiteral("h4text"));
    QApplication::setApplicationName(QStringLiteral("h4text"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
    // The icon and the rest of the start's work that shows nothing in the
    // window wait for its first frame.
    TForm1 Form1(nullptr, nullptr, TForm1::StartWork::kAfterFirstFrame);
    // SIGTERM, SIGHUP and SIGINT keep the unsaved work: its recovery copy
    // is written before the program ends.
    const EndSignals ending([&Form1] { static_cast<void>(Form1.Recovery().WriteNow()); });
    // Made hidden once the window has shown its first frame, as the offer
    // to recover work and the files named.
    std::optional<TAboutBox> AboutBox;
    if (additions.beforeShow) additions.beforeShow(Form1);
    Form1.RestorePlace();
    Form1.show();
    AfterFirstFrame(Form1, [&Form1, &additions, &line, &AboutBox] {
      QApplication::setWindowIcon(ProgramIconSet());
      Form1.FinishStart();
      AboutBox.emplace();
      Form1.SetAboutBox(&*AboutBox);
      Form1.OfferRecovery();
      // The files named, as if dropped on the window.
      if (!line.files.empty()) Form1.OpenDroppedFiles(AbsolutePaths(line.files));
      if (additions.afterStart) additions.afterStart(Form1);
    });
    QApplication::exec();
    Form1.KeepPlace();
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowErrorBox(nullptr, QStringLiteral("Unknown error."));
  }
  return 0;
}

}  // namespace h4
