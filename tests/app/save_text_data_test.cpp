#include "app/save_text_data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

class SaveTextDataTest : public testing::Test {
 protected:
  void SetUp() override {
    rom_.RomPath = dir_.File("game.nes");
    rom_.RomSize = 16;
    rom_.Buffers.emplace();
    rom_.Buffers->RomData.assign(16, 0);
  }

  // Runs the command with `answer` as the save dialog's answer.
  void Save(const std::optional<std::string>& answer, const TextViewBytes& text) {
    window_.saveAnswers.push_back(answer);
    SaveTextDataCommand(rom_, window_, startDir_, text);
  }

  TempDir dir_;
  const std::string startDir_ = "/where/the/program/started";
  RomImage rom_;
  ScriptedWindow window_;
};

TEST_F(SaveTextDataTest, WithoutAnImageLogsAndAsksNothingWhateverTheViewHolds) {
  for (bool pathOnly : {false, true}) {
    SCOPED_TRACE(pathOnly);
    RomImage rom;
    if (pathOnly) rom.RomPath = dir_.File("failed.nes");
    ScriptedWindow window;
    SaveTextDataCommand(rom, window, startDir_, std::string("script text\r\n"));
    EXPECT_EQ(window.LogLines(), (Lines{"Error: ROM file not loaded."}));
    EXPECT_TRUE(window.dialogs.empty());
  }
}

TEST_F(SaveTextDataTest, SetsUpTheSaveDialogTheSameWayEachTime) {
  const std::string elsewhere = dir_.File("elsewhere.txt");
  Save(elsewhere, std::string("a"));
  Save(std::nullopt, std::string("b"));

  ASSERT_EQ(window_.dialogs.size(), 2u);
  for (const ScriptedWindow::Dialog& dialog : window_.dialogs) {
    EXPECT_EQ(dialog.kind, ScriptedWindow::DialogKind::kSaveFile);
    EXPECT_EQ(dialog.setup.title, "Text file to DUMP text data to...");
    EXPECT_EQ(dialog.setup.filter, "All files|*.*");
    EXPECT_EQ(dialog.setup.initialDir, startDir_);
    EXPECT_EQ(dialog.setup.fileName, std::optional<std::string>(""));
  }
}

TEST_F(SaveTextDataTest, CancelledDialogDoesNothing) {
  Save(std::nullopt, std::string("text"));
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

struct WriteCase {
  const char* name;
  std::string text;
  std::optional<std::string> existing;  // content of the file before the save
};

std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

class SaveTextDataWrites : public SaveTextDataTest,
                           public testing::WithParamInterface<WriteCase> {};

TEST_P(SaveTextDataWrites, WritesExactlyTheViewsBytes) {
  const WriteCase& c = GetParam();
  const std::string path = dir_.File("script.txt");
  if (c.existing) WriteFileBytes(path, Bytes(*c.existing));

  Save(path, c.text);

  EXPECT_EQ(window_.LogLines(), (Lines{"Success: TEXT data saved to '" + path + "'."}));
  EXPECT_TRUE(window_.questions.empty()) << "an existing file is replaced without a question";
  const std::vector<std::uint8_t> written = ReadFileBytes(path);
  const std::vector<std::uint8_t> expected = Bytes(c.text);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written[i], expected[i]) << std::hex << "at offset 0x" << i << ": 0x"
                                       << int{written[i]} << " instead of 0x" << int{expected[i]};
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTextDataWrites,
    testing::Values(WriteCase{"EmptyViewGivesAnEmptyFile", "", std::nullopt},
                    WriteCase{"CrLfLinesKeptAsTheyAre", ".TEXT\r\n\r\n.ENDT\r\n\r\n\r\n",
                              std::nullopt},
                    WriteCase{"EveryByteValue", EveryByte(), std::nullopt},
                    WriteCase{"LongerFileReplacedWhole", "short", std::string(5000, 'x')},
                    WriteCase{"EmptyViewEmptiesAnExistingFile", "", std::string("old script\r\n")}),
    test::CaseName());

TEST_F(SaveTextDataTest, ACharacterThatIsNoByteWritesNothing) {
  const std::string existing = dir_.File("existing.txt");
  WriteFileBytes(existing, Bytes("keep me"));
  const std::string fresh = dir_.File("fresh.txt");

  Save(existing, std::nullopt);
  Save(fresh, std::nullopt);

  const std::string line = "Error: TEXT data holds a character that is not a single byte.";
  EXPECT_EQ(window_.LogLines(), (Lines{line, line}));
  EXPECT_EQ(ReadFileBytes(existing), Bytes("keep me"));
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(SaveTextDataTest, PathThatCannotBeOpenedIsLoggedWithItsFullPath) {
  for (const std::string& path : {dir_.File("no/such/folder/out.txt"), dir_.path()}) {
    SCOPED_TRACE(path);
    window_ = ScriptedWindow();
    Save(path, std::string("text"));
    EXPECT_EQ(window_.LogLines(), (Lines{"Error: TEXT file not opened. '" + path + "'."}));
  }
}

TEST_F(SaveTextDataTest, FailedWriteThrowsAndLeavesTheOldFile) {
  const std::string path = dir_.File("script.txt");
  WriteFileBytes(path, Bytes("the old script"));
  const std::string text(0x10000, 'n');

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 0x1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    Save(path, text);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(error, "Could not write the TEXT file '" + path + "'.");
  EXPECT_TRUE(window_.LogLines().empty()) << "no success line, and no Log line for the error";
  EXPECT_EQ(ReadFileBytes(path), Bytes("the old script"));
}

}  // namespace
}  // namespace h4
