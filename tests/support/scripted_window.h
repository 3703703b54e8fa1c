#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/window_layer.h"
#include "support/log.h"

namespace h4::test {

// A window layer for tests: every dialog and question is answered from a
// queue the test fills beforehand, and everything the core showed is
// recorded. A dialog or question with no answer queued fails the test and is
// answered as cancelled / Escape.
class ScriptedWindow : public WindowLayer {
 public:
  enum class DialogKind { kOpenFile, kOpenFiles, kSaveFile };

  struct Dialog {
    DialogKind kind;
    FileDialogSetup setup;
  };
  struct Question {
    std::string text;
    std::string caption;
    EscapeAnswers escape;
  };

  // How the user answers a yes/no question: a button, or Escape (which
  // answers what the question says Escape answers).
  enum class Reply { kYes, kNo, kEscape };
  // A queued reply; true and false stand for Yes and No.
  struct ScriptedReply {
    ScriptedReply(bool yes) : reply(yes ? Reply::kYes : Reply::kNo) {}  // NOLINT: implicit
    ScriptedReply(Reply r) : reply(r) {}                                // NOLINT: implicit
    Reply reply;
  };

  // Answers, consumed in order. nullopt answers "cancelled".
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::vector<std::string>>> openManyAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<ScriptedReply> yesNoAnswers;
  std::deque<std::vector<LeftWorkAnswer>> leftWorkAnswers;
  // AskChoice: the index of the button pressed; nullopt is Escape.
  std::deque<std::optional<std::size_t>> choiceAnswers;

  // The folder the dialogs open in.
  std::string startDir = "/start/dir";

  // What the core showed.
  std::vector<Dialog> dialogs;
  std::vector<Question> questions;
  struct LeftWorkList {
    std::string text;
    std::string caption;
    std::vector<LeftWorkEntry> entries;
  };
  std::vector<LeftWorkList> leftWorkLists;
  struct ChoiceQuestion {
    std::string text;
    std::string caption;
    std::vector<std::string> choices;
  };
  std::vector<ChoiceQuestion> choiceQuestions;
  std::vector<std::string> messages;
  Log log;
  // The lines that came as report lines, with their kinds and places.
  std::vector<ReportLine> reportLines;
  std::optional<std::string> text;  // the text view; nullopt until replaced
  int replaceCount = 0;
  int closeRequests = 0;

  std::optional<std::string> AskOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup& setup) override;
  std::optional<std::string> AskSaveFile(const FileDialogSetup& setup) override;
  void ShowMessage(const std::string& message) override;
  YesNoAnswer AskYesNo(const std::string& question, const std::string& caption,
                       EscapeAnswers escape) override;
  // A queued list of answers of another length than the list fails the
  // test.
  std::vector<LeftWorkAnswer> AskLeftWork(const std::string& listText, const std::string& caption,
                                          const std::vector<LeftWorkEntry>& entries) override;
  std::optional<std::size_t> AskChoice(const std::string& question, const std::string& caption,
                                       const std::vector<std::string>& choices) override;
  void AppendLog(const std::string& line) override;
  // Records the line in `log`, as AppendLog, and whole in `reportLines`.
  void AppendReportLine(const ReportLine& line) override;
  void ReplaceText(const std::string& content) override;
  void CloseMainWindow() override;
  std::string StartDir() const override { return startDir; }

  const std::vector<std::string>& LogLines() const { return log.Lines(); }
};

}  // namespace h4::test
