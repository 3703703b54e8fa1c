#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "app/emulator_run.h"
#include "common/window_layer.h"

class QAction;
class QTimer;

namespace h4 {

class TForm1;

// Project > Run in emulator (F5) and Project > Set emulator...: the image as
// it stands in memory goes to a private copy (the core's PrepareEmulatorRun)
// that the emulator set in the settings runs; the copy is removed once the
// emulator ends, or, when the window ended first, at a later start of the
// window. An emulator outlives the window that started it.
class EmulatorRunner : public QObject {
  Q_OBJECT

 public:
  // The settings key of the chosen emulator's path.
  static constexpr char kSettingKey[] = "Emulator/Program";
  static constexpr int kPollMs = 250;

  // Adds the two items to the window's Project menu.
  EmulatorRunner(TForm1& form, WindowLayer& window);

  // Removes the copies that no running emulator uses any more (those whose
  // window ended first); the window does so at its start.
  void RemoveLeftCopies();

  void Run();
  void SetEmulator();

  // The folder copies are made in: the system's temporary folder.
  static std::string CopyBase();

  QAction* RunItem;
  QAction* SetItem;

 private:
  struct Running {
    EmulatorRun run;
    qint64 pid;
  };
  void Poll();

  TForm1& form_;
  WindowLayer& window_;
  QTimer* poll_;
  std::vector<Running> running_;
};

}  // namespace h4
