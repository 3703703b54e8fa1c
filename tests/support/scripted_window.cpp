/*
 * Stands in for the user: a call that needs an answer first records what was asked, then takes the
 * front of the queue for its kind. Because the record comes first, a test can still inspect a
 * question it had no answer for. Calls that only show something are recorded or counted and need
 * no queue. Answers that do not fit the question fail the test and are replaced by ones that do.
 */
#include "support/scripted_window.h"

#include <gtest/gtest.h>

namespace h4::test {

namespace {

// Takes the front answer off the queue. On an empty queue it fails the test without stopping it
// and returns `unanswered`, so each caller passes the value that means cancelled for its own
// question.
template <typename T>
T Take(std::deque<T>& queue, const std::string& what, T unanswered) {
  if (queue.empty()) {
    ADD_FAILURE() << "unexpected " << what << ": no answer was scripted";
    return unanswered;
  }
  // Copied, not moved: GCC 12 warns falsely about moving from an optional
  // vector at -O2.
  const T answer = queue.front();
  queue.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> ScriptedWindow::AskOpenFile(const FileDialogSetup& setup) {
  dialogs.push_back({DialogKind::kOpenFile, setup});
  return Take(openAnswers, "open-file dialog", std::optional<std::string>());
}

std::optional<std::vector<std::string>> ScriptedWindow::AskOpenFiles(const FileDialogSetup& setup) {
  dialogs.push_back({DialogKind::kOpenFiles, setup});
  return Take(openManyAnswers, "multi-file open dialog", std::optional<std::vector<std::string>>());
}

std::optional<std::string> ScriptedWindow::AskSaveFile(const FileDialogSetup& setup) {
  dialogs.push_back({DialogKind::kSaveFile, setup});
  return Take(saveAnswers, "save-file dialog", std::optional<std::string>());
}

void ScriptedWindow::ShowMessage(const std::string& message) { messages.push_back(message); }

YesNoAnswer ScriptedWindow::AskYesNo(const std::string& question, const std::string& caption,
                                     EscapeAnswers escape) {
  questions.push_back({question, caption, escape});
  switch (Take(yesNoAnswers, "yes/no question \"" + question + "\"", ScriptedReply(Reply::kEscape))
              .reply) {
    case Reply::kYes:
      return YesNoAnswer::kYes;
    case Reply::kNo:
      return YesNoAnswer::kNo;
    // Escape leaves the switch, and the question's own setting then decides between Yes and No
    // below.
    case Reply::kEscape:
      break;
  }
  return EscapeAnswer(escape);
}

std::vector<LeftWorkAnswer> ScriptedWindow::AskLeftWork(const std::string& listText,
                                                        const std::string& caption,
                                                        const std::vector<LeftWorkEntry>& entries) {
  leftWorkLists.push_back({listText, caption, entries});
  // The fallback holds one kLater for each entry, so a missing answer is reported once and does
  // not trip the length check too.
  std::vector<LeftWorkAnswer> answers =
      Take(leftWorkAnswers, "list of left work \"" + listText + "\"",
           std::vector<LeftWorkAnswer>(entries.size(), LeftWorkAnswer::kLater));
  if (answers.size() != entries.size()) {
    ADD_FAILURE() << "the list of left work has " << entries.size() << " entries, the answers "
                  << answers.size();
    // Cuts or pads the list, so the caller still gets one answer for each entry.
    answers.resize(entries.size(), LeftWorkAnswer::kLater);
  }
  return answers;
}

std::optional<std::size_t> ScriptedWindow::AskChoice(const std::string& question,
                                                     const std::string& caption,
                                                     const std::vector<std::string>& choices) {
  choiceQuestions.push_back({question, caption, choices});
  const std::optional<std::size_t> answer =
      Take(choiceAnswers, "question \"" + question + "\"", std::optional<std::size_t>());
  // Choices count from 0: answer 3 to a question of 3 choices is out of range and becomes Escape.
  if (answer && *answer >= choices.size()) {
    ADD_FAILURE() << "answer " << *answer << " to a question of " << choices.size() << " choices";
    return std::nullopt;
  }
  return answer;
}

void ScriptedWindow::AppendLog(const std::string& line) { log.Append(line); }

void ScriptedWindow::AppendReportLine(const ReportLine& line) {
  log.Append(line.text);
  // Only `log` shows how report lines and plain lines follow one another; this list holds the
  // report lines alone.
  reportLines.push_back(line);
}

void ScriptedWindow::ReplaceText(const std::string& content) {
  text = content;
  // The count tells a replacement by the same content from no replacement at all.
  ++replaceCount;
}

// Only counts the request; nothing closes, so the test can go on using the window.
void ScriptedWindow::CloseMainWindow() { ++closeRequests; }

}  // namespace h4::test
