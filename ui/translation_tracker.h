#pragma once

#include <QObject>
#include <optional>

#include "insert/line_encoder.h"
#include "table/char_table.h"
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
// once typing has paused, as the room is), and the panel "Not translated",
// shown by Project > Strings not yet translated, that lists each string not
// yet translated and puts the cursor into its block when one is chosen.
class TranslationTracker : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPauseMs = 250;

  explicit TranslationTracker(TForm1& form);

  // After any command: measures anew.
  void AfterCommand();
  // Measures now, as the pause timer would.
  void Recompute();

  QLabel* ProgressLabel() const { return label_; }
  QDockWidget* Panel() const { return panel_; }
  QListWidget* List() const { return list_; }
  const std::optional<TranslationProgress>& Progress() const { return progress_; }

 private:
  void Choose(QListWidgetItem* item);

  TForm1& form_;
  QLabel* label_;
  QDockWidget* panel_;
  QListWidget* list_;
  QTimer* timer_;
  CharTable table_;
  std::optional<EncodeIndex> index_;
  std::optional<TranslationProgress> progress_;
};

}  // namespace h4
