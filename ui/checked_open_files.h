#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"

namespace h4 {

// A window layer that passes everything on to `inner`, except that the files
// chosen in a dialog of several (AskOpenFiles) are first given to `check`:
// false answers as if the dialog was cancelled. The window gives Insert TEXT
// data to ROM this layer, so that a script the view holds with unsaved
// changes is never inserted without a word (OfferToSaveInsertedView).
class CheckedOpenFiles final : public WindowLayer {
 public:
  using Check = std::function<bool(const std::vector<std::string>& chosen)>;

  // Neither is owned; `inner` must outlive this layer.
  CheckedOpenFiles(WindowLayer& inner, Check check) : inner_(inner), check_(std::move(check)) {}

  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override {
    std::optional<std::vector<std::string>> chosen = inner_.AskOpenFiles(setup);
    if (chosen && !check_(*chosen)) return std::nullopt;
    return chosen;
  }
  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override {
    return inner_.AskOpenFile(setup);
  }
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override {
    return inner_.AskSaveFile(setup);
  }
  void ShowMessage(const std::string& text) override { inner_.ShowMessage(text); }
  YesNoAnswer AskYesNo(const std::string& text, const std::string& caption,
                       EscapeAnswers escape) override {
    return inner_.AskYesNo(text, caption, escape);
  }
  std::optional<std::size_t> AskChoice(const std::string& text, const std::string& caption,
                                       const std::vector<std::string>& choices) override {
    return inner_.AskChoice(text, caption, choices);
  }
  std::vector<LeftWorkAnswer> AskLeftWork(const std::string& text, const std::string& caption,
                                          const std::vector<LeftWorkEntry>& entries) override {
    return inner_.AskLeftWork(text, caption, entries);
  }
  void AppendLog(const std::string& line) override { inner_.AppendLog(line); }
  void AppendReportLine(const ReportLine& line) override { inner_.AppendReportLine(line); }
  void ReplaceText(const std::string& text) override { inner_.ReplaceText(text); }
  void CloseMainWindow() override { inner_.CloseMainWindow(); }
  std::string StartDir() const override { return inner_.StartDir(); }

 private:
  WindowLayer& inner_;
  Check check_;
};

}  // namespace h4
