#pragma once

// The page as the native tests (tests/web/) drive its session: its Log, its question
// dialog answered from a queue, the browser's save of the files a
// question's Yes saves, and its editor.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text_bank_fixture.h"
#include "web/web_session.h"

namespace h4::test {

// Lines joined by LF, as the editor holds them.
inline std::u16string EditorText(const std::u16string& text) {
  std::u16string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    lines.push_back(text[i]);
  }
  return lines;
}

inline bool Logged(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

class Page {
 public:
  Page() : session(Hooks(), [this] { return view; }) {}
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Runs a command as the page does: its new text goes into the editor.
  void Run(PageCommand command, int file = -1) {
    session.Run(command, file);
    if (std::optional<std::u16string> text = session.TakeViewText()) view = EditorText(*text);
    jump = session.TakeJump();
  }
  // Runs `command` with the picked file `name` of `bytes`.
  void Open(PageCommand command, const std::string& name, const std::string& bytes) {
    Run(command, session.KeepFile(name, bytes));
  }
  // A pattern image with the sample bank's table (game.nes, game.tbl).
  void OpenImageAndTable() {
    const std::vector<std::uint8_t> image = PatternImage(0x40010);
    Open(PageCommand::kOpenRom, "game.nes", std::string(image.begin(), image.end()));
    Open(PageCommand::kOpenTable, "game.tbl", SampleBankTableFile());
    ASSERT_TRUE(session.RomLoaded());
    ASSERT_TRUE(session.TableLoaded());
  }
  // The project file `project` (game.h4project) opened with the files
  // `given` (name, bytes).
  void OpenProject(const std::string& project,
                   const std::vector<std::pair<std::string, std::string>>& given) {
    std::vector<int> kept;
    for (const auto& [name, bytes] : given) kept.push_back(session.KeepFile(name, bytes));
    session.ChooseFiles(kept);
    Open(PageCommand::kOpenProject, "game.h4project", project);
  }

  std::vector<std::string> log;
  // The answers to the questions to come, and the questions asked.
  std::deque<YesNoAnswer> answers;
  std::vector<std::string> questions;
  std::u16string view;
  std::optional<EditorPlace> jump;
  // What the browser's save does with each file a question's Yes saves,
  // and the files it was handed: kind, name offered, bytes.
  std::deque<OwnSave> saveOutcomes;
  struct Saved {
    SavedFileKind kind;
    std::string name;
    std::string bytes;
  };
  std::vector<Saved> saves;
  WebSession session;

 private:
  PageHooks Hooks() {
    PageHooks hooks;
    hooks.appendLog = [this](const std::string& line) { log.push_back(line); };
    hooks.ask = [this](const std::string& text, const std::string&, EscapeAnswers) {
      questions.push_back(text);
      EXPECT_FALSE(answers.empty()) << "no answer for \"" << text << "\"";
      if (answers.empty()) return YesNoAnswer::kCancelled;
      const YesNoAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    };
    hooks.save = [this](SavedFileKind kind, const std::string& name, std::string_view bytes) {
      saves.push_back({kind, name, std::string(bytes)});
      EXPECT_FALSE(saveOutcomes.empty()) << "no outcome for the save of " << name;
      if (saveOutcomes.empty()) return OwnSave{};
      const OwnSave outcome = saveOutcomes.front();
      saveOutcomes.pop_front();
      return outcome;
    };
    return hooks;
  }
};

}  // namespace h4::test
