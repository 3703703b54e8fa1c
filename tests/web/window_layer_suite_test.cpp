// The shared window layer suite, run against the page's window layer (the
// scripted and the companion's windows run it in h4cli_tests, the Qt
// window's in h4text_ui_tests).

#include "support/window_layer_suite.h"

#include <deque>

#include "web/web_window.h"

namespace h4::test {
namespace {

// The page: its files are picked before a command runs (it opens no dialog);
// its questions are answered from a queue here, as a person's clicks would,
// and its Log is the lines the page was handed.
class PageUnderTest : public WindowLayerUnderTest {
 public:
  PageUnderTest() : window_(Hooks()) {}
  WindowLayer& Layer() override { return window_; }
  bool ShowsOpenDialogs() const override { return false; }
  void AnswerNextQuestion(YesNoAnswer answer) override { answers_.push_back(answer); }
  std::vector<std::string> LogLines() override { return log_; }
  std::optional<std::string> TextBytes() override { return window_.TakeText(); }

 private:
  PageHooks Hooks() {
    PageHooks hooks;
    hooks.appendLog = [this](const std::string& line) { log_.push_back(line); };
    hooks.ask = [this](const std::string&, const std::string&, EscapeAnswers) {
      EXPECT_FALSE(answers_.empty());
      if (answers_.empty()) return YesNoAnswer::kCancelled;
      const YesNoAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    return hooks;
  }

  std::deque<YesNoAnswer> answers_;
  std::vector<std::string> log_;
  WebWindow window_;
};

INSTANTIATE_TEST_SUITE_P(Implementations, WindowLayerSuite,
                         testing::Values(WindowLayerImplementation{
                             "Page", [] { return std::make_unique<PageUnderTest>(); }}),
                         WindowLayerName);

}  // namespace
}  // namespace h4::test
