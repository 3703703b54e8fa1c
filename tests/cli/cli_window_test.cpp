/*
 * Checks the window that stands in for a user when commands run without a screen. File dialogs are
 * cancelled, questions get a preset answer, and log lines and messages go to a stream the test can
 * read back. The fixture gives the window a temporary file in place of standard error, and
 * Contents rereads that file from its start.
 */
#include "cli/cli_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/unique_file.h"

namespace h4 {
namespace {

// Everything written to a temporary stream so far.
std::string Contents(std::FILE* file) {
  // Switching a stream from writing to reading needs a repositioning call in between; this one
  // also makes the read begin at the first byte.
  std::rewind(file);
  std::string text;
  // Kept as int so that a byte 0xFF stays distinct from EOF.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  return text;
}

class CliWindowTest : public testing::Test {
 protected:
  // Must stay above window_: members are built in order of declaration, and window_ takes this
  // file's pointer. It is also closed after window_ is gone.
  UniqueFile err_{std::tmpfile()};
  CliWindow window_{err_.get()};
  const FileDialogSetup setup_{"title", "Nes file|*.nes", "/start", std::string()};
};

// The subcommands call the commands' path forms; a dialog a command still
// asks for (Insert without a table, say) is cancelled.
TEST_F(CliWindowTest, EveryFileDialogIsCancelled) {
  EXPECT_EQ(window_.AskOpenFile(setup_), std::nullopt);
  EXPECT_EQ(window_.AskOpenFiles(setup_), std::nullopt);
  EXPECT_EQ(window_.AskSaveFile(setup_), std::nullopt);
  EXPECT_EQ(window_.StartDir(), std::filesystem::current_path().string());
}

TEST_F(CliWindowTest, QuestionsAreAnsweredNoUnlessSetOtherwiseAndNeverCancelled) {
  for (const EscapeAnswers escape : {EscapeAnswers::kNo, EscapeAnswers::kCancelled}) {
    // A new window for each round, because the answer set to yes below would carry over into the
    // next round's first question.
    CliWindow window(err_.get());
    EXPECT_EQ(window.AskYesNo("Save data back to the ROM file?", "Save ROM data...", escape),
              YesNoAnswer::kNo);
    window.SetYesNoAnswer(true);
    EXPECT_EQ(window.AskYesNo("Save data back to the ROM file?", "Save ROM data...", escape),
              YesNoAnswer::kYes);
  }
  EXPECT_EQ(Contents(err_.get()), "");
}

TEST_F(CliWindowTest, LogLinesAndMessagesGoToTheErrorStreamAsLines) {
  window_.AppendLog("'/roms/game.nes' loaded successfully!");
  window_.ShowMessage("Error: Could not open ROM file.");
  window_.AppendLog("              Revise the script and try again. ");
  window_.AppendLog("");
  EXPECT_EQ(Contents(err_.get()),
            "'/roms/game.nes' loaded successfully!\n"
            "Error: Could not open ROM file.\n"
            "              Revise the script and try again. \n"
            "\n");
}

TEST_F(CliWindowTest, KeepsTheTextViewAndTheCloseRequest) {
  EXPECT_FALSE(window_.Text().has_value());
  EXPECT_FALSE(window_.CloseRequested());
  // The length 6 is given because the text holds a zero byte, where a plain literal would end
  // after four characters.
  window_.ReplaceText(std::string("a\r\nb\0\xFF", 6));
  window_.CloseMainWindow();
  EXPECT_EQ(window_.Text(), std::optional<std::string>(std::string("a\r\nb\0\xFF", 6)));
  EXPECT_TRUE(window_.CloseRequested());
}

}  // namespace
}  // namespace h4
