#pragma once

#include <QObject>
#include <optional>

#include "app/session.h"
#include "translation/translation_progress.h"

class QDockWidget;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace h4 {

class TForm1;

// How far the translation in the text view has come: "Translated: N of M
// strings" beside the room meter (measured by the core, MeasureLoadedTranslation,
// on the next idle turn after a change, as the room is), and the panel "Not translated",
// shown by Project > Strings not yet translated, that lists each string not
// yet translated and puts the cursor into its block when one is chosen.
class TranslationTracker : public QObject {
  Q_OBJECT

 public:
  // Over the working set of `session`, not owned.
  TranslationTracker(TForm1& form, Session& session);

  // After a command, with what it changed: measures anew when the image's
  // bytes, the table, the view's text or its encoding changed, or typed text
  // waits to be counted.
  void SessionChanged(Changes changes);
  // Measures now, as the idle turn after a change would.
  void Recompute();
  // How many times the progress was measured so far.
  int CountsMade() const { return countsMade_; }

  QLabel* ProgressLabel() const { return label_; }
  QDockWidget* Panel() const { return panel_; }
  QListWidget* List() const { return list_; }
  const std::optional<TranslationProgress>& Progress() const { return progress_; }

 private:
  void Choose(QListWidgetItem* item);

  TForm1& form_;
  Session& session_;
  QLabel* label_;
  QDockWidget* panel_;
  QListWidget* list_;
  QTimer* timer_;
  std::optional<TranslationProgress> progress_;
  int countsMade_ = 0;
};

}  // namespace h4
