#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4::test {

// One implementation of the window layer as the shared suite below drives
// it: the layer itself, a way to answer its next dialog and question as a
// user would, and what it shows. Each implementation (the tests' scripted
// window, the companion's, the Qt window's) provides one.
class WindowLayerUnderTest {
 public:
  virtual ~WindowLayerUnderTest() = default;
  virtual WindowLayer& Layer() = 0;
  // Whether the layer shows open dialogs at all: the companion and the page
  // take their files first and call the commands' path forms, so a dialog
  // they are asked for is cancelled.
  virtual bool ShowsOpenDialogs() const { return true; }
  // The next file dialog is answered with `path`, a full path (only where
  // ShowsOpenDialogs).
  virtual void AnswerNextFile(const std::string& /*path*/) {}
  // The next question is answered Yes, No, or (kCancelled) with Escape.
  virtual void AnswerNextQuestion(YesNoAnswer answer) = 0;
  // Whether a person can answer a question with Escape at all (a command
  // line cannot).
  virtual bool CanEscape() const { return true; }
  // The Log's lines, in order.
  virtual std::vector<std::string> LogLines() = 0;
  // The text view's bytes as Save TEXT DATA to a file would write them.
  virtual std::optional<std::string> TextBytes() = 0;
};

struct WindowLayerImplementation {
  std::string name;
  std::function<std::unique_ptr<WindowLayerUnderTest>()> make;
};

inline void PrintTo(const WindowLayerImplementation& implementation, std::ostream* os) {
  *os << implementation.name;
}

// What every window layer must do alike, whatever it runs on.
class WindowLayerSuite : public testing::TestWithParam<WindowLayerImplementation> {
 protected:
  void SetUp() override { layer_ = GetParam().make(); }
  std::unique_ptr<WindowLayerUnderTest> layer_;
};

inline std::string WindowLayerName(const testing::TestParamInfo<WindowLayerImplementation>& info) {
  return info.param.name;
}

// The Log keeps every line exactly as given, leading blanks and empty lines
// included, in order.
TEST_P(WindowLayerSuite, LogKeepsEveryLineAsGiven) {
  const std::vector<std::string> lines = {
      "Inserting 'script.txt'.", "", "       Fix the error before continuing.",
      "-------------------- Process completed --------------------"};
  for (const std::string& line : lines) layer_->Layer().AppendLog(line);
  EXPECT_EQ(layer_->LogLines(), lines);
}

// The text view gives back every byte it was given, 0x01 to 0xFF, in lines
// that end in CR LF.
TEST_P(WindowLayerSuite, TextViewGivesBackEveryByte) {
  std::string bytes;
  for (int b = 1; b <= 0xFF; ++b) {
    if (b == '\r' || b == '\n') continue;
    bytes.push_back(static_cast<char>(b));
    if (b % 32 == 0) bytes += "\r\n";
  }
  layer_->Layer().ReplaceText(bytes);
  EXPECT_EQ(layer_->TextBytes(), std::optional<std::string>(bytes));
}

// A file dialog answers the file the user chose, whatever the setup; where
// there is no dialog to show, it is cancelled.
TEST_P(WindowLayerSuite, FileDialogAnswersTheChosenFile) {
  const std::string path = testing::TempDir() + "chosen.nes";
  layer_->AnswerNextFile(path);
  const std::optional<std::string> chosen =
      layer_->Layer().AskOpenFile({.title = "Open the 'HALCYRA 4' NES file.",
                                   .filter = "Nes file|*.nes",
                                   .initialDir = testing::TempDir(),
                                   .fileName = std::string()});
  EXPECT_EQ(chosen, layer_->ShowsOpenDialogs() ? std::optional<std::string>(path) : std::nullopt);
}

// Yes is Yes; Escape is No for a question that cannot be cancelled and
// cancels one that can.
TEST_P(WindowLayerSuite, QuestionsAnswerAsThePersonDid) {
  layer_->AnswerNextQuestion(YesNoAnswer::kYes);
  EXPECT_EQ(layer_->Layer().AskYesNo("Save data back to the ROM file?", "Save ROM data...",
                                     EscapeAnswers::kNo),
            YesNoAnswer::kYes);
  layer_->AnswerNextQuestion(YesNoAnswer::kNo);
  EXPECT_EQ(layer_->Layer().AskYesNo("ROM data modified. Save data back to the ROM file?",
                                     "Save modified ROM data...", EscapeAnswers::kCancelled),
            YesNoAnswer::kNo);
  if (!layer_->CanEscape()) return;
  layer_->AnswerNextQuestion(YesNoAnswer::kCancelled);
  EXPECT_EQ(layer_->Layer().AskYesNo("Save data back to the ROM file?", "Save ROM data...",
                                     EscapeAnswers::kNo),
            YesNoAnswer::kNo);
  layer_->AnswerNextQuestion(YesNoAnswer::kCancelled);
  EXPECT_EQ(layer_->Layer().AskYesNo("ROM data modified. Save data back to the ROM file?",
                                     "Save modified ROM data...", EscapeAnswers::kCancelled),
            YesNoAnswer::kCancelled);
}

}  // namespace h4::test
