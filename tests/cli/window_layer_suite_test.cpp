// The shared window layer suite, run against the tests' scripted window and
// the companion's window. The Qt window runs it in h4text_ui_tests, the
// page's in h4web_tests.

#include "support/window_layer_suite.h"

#include <cstdio>

#include "cli/cli_window.h"
#include "support/scripted_window.h"

namespace h4::test {
namespace {

class ScriptedUnderTest : public WindowLayerUnderTest {
 public:
  WindowLayer& Layer() override { return window_; }
  void AnswerNextFile(const std::string& path) override { window_.openAnswers.push_back(path); }
  void AnswerNextQuestion(YesNoAnswer answer) override {
    window_.yesNoAnswers.push_back(answer == YesNoAnswer::kYes  ? ScriptedWindow::Reply::kYes
                                   : answer == YesNoAnswer::kNo ? ScriptedWindow::Reply::kNo
                                                                : ScriptedWindow::Reply::kEscape);
  }
  std::vector<std::string> LogLines() override { return window_.LogLines(); }
  std::optional<std::string> TextBytes() override { return window_.text; }

 private:
  ScriptedWindow window_;
};

// The companion: its files come from its command line (it opens no dialog),
// the Log goes to standard error (here a temporary file), one line each.
class CompanionUnderTest : public WindowLayerUnderTest {
 public:
  CompanionUnderTest() : err_(std::tmpfile()), window_(err_) {}
  ~CompanionUnderTest() override { std::fclose(err_); }
  WindowLayer& Layer() override { return window_; }
  bool ShowsOpenDialogs() const override { return false; }
  void AnswerNextQuestion(YesNoAnswer answer) override {
    window_.SetYesNoAnswer(answer == YesNoAnswer::kYes);
  }
  bool CanEscape() const override { return false; }
  std::vector<std::string> LogLines() override {
    std::fflush(err_);
    std::rewind(err_);
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(err_); c != EOF; c = std::fgetc(err_)) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    std::fseek(err_, 0, SEEK_END);
    return lines;
  }
  std::optional<std::string> TextBytes() override { return window_.Text(); }

 private:
  std::FILE* err_;
  CliWindow window_;
};

INSTANTIATE_TEST_SUITE_P(
    Implementations, WindowLayerSuite,
    testing::Values(WindowLayerImplementation{"Scripted",
                                              [] { return std::make_unique<ScriptedUnderTest>(); }},
                    WindowLayerImplementation{
                        "Companion", [] { return std::make_unique<CompanionUnderTest>(); }}),
    WindowLayerName);

}  // namespace
}  // namespace h4::test
