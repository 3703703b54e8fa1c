// Save ROM file as...: the image goes to a chosen file, which becomes the ROM
// file, so that Save ROM file afterwards writes there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/program.h"
#include "rom/rom_commands.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Each test starts with a loaded image that differs from its file in one byte and is flagged as
// modified. original_ keeps what the file held, to show that saving elsewhere leaves it alone.
class SaveAsTest : public testing::Test {
 protected:
  void SetUp() override {
    original_ = Bytes(0x2000, 0x11);
    original_[7] = 0x77;
    path_ = dir_.File("game.nes");
    WriteFileBytes(path_, original_);
    window_.openAnswers.push_back(path_);
    OpenRomFileCommand(rom_, window_);
    // A failed assertion here ends SetUp and skips the test, so the next line does not reach into
    // buffers that are not there.
    ASSERT_TRUE(IsRomLoaded(rom_));
    rom_.Buffers->RomData[0x100] = 0xAB;
    rom_.RomModified = true;
    // Drops what the load recorded, so the tests can count dialogs and log lines from zero.
    window_ = ScriptedWindow();
  }

  TempDir dir_;
  const std::string startDir_ = "/start/dir";
  std::string path_;
  Bytes original_;
  RomImage rom_;
  ScriptedWindow window_;
};

TEST_F(SaveAsTest, WritesTheChosenFileWhichThenBecomesTheRomFile) {
  const std::string copy = dir_.File("copy.nes");
  window_.saveAnswers.push_back(copy);
  SaveRomFileAsCommand(rom_, window_);

  ASSERT_EQ(window_.dialogs.size(), 1u);
  EXPECT_EQ(window_.dialogs[0].kind, ScriptedWindow::DialogKind::kSaveFile);
  EXPECT_EQ(window_.dialogs[0].setup.title, "Save the 'HALCYRA 4' NES file as...");
  EXPECT_EQ(window_.dialogs[0].setup.filter, "Nes file|*.nes");
  EXPECT_EQ(window_.dialogs[0].setup.initialDir, startDir_);
  EXPECT_EQ(window_.dialogs[0].setup.fileName, std::optional<std::string>(""));
  EXPECT_TRUE(window_.questions.empty()) << "the dialog is the question";
  EXPECT_EQ(window_.LogLines(), (Lines{"ROM data was saved to 'copy.nes'.", kProcessCompleted}));
  EXPECT_EQ(ReadFileBytes(copy), rom_.Buffers->RomData);
  EXPECT_EQ(ReadFileBytes(path_), original_) << "the file loaded is left alone";
  EXPECT_EQ(rom_.RomPath, copy);
  EXPECT_FALSE(rom_.RomModified);

  // Save ROM file now writes the new file.
  rom_.Buffers->RomData[0x101] = 0xCD;
  // The second change did not set RomModified, and the command saves it all the same. Its question
  // needs this Yes, while Save ROM file as... above asked none.
  window_.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom_, window_);
  EXPECT_EQ(ReadFileBytes(copy), rom_.Buffers->RomData);
  EXPECT_EQ(ReadFileBytes(path_), original_);
}

// Missing folders are not created. RomPath moves to the chosen file only when the write succeeds;
// otherwise the next Save ROM file would aim at a file that was never made.
TEST_F(SaveAsTest, FailedWriteKeepsTheRomFileAndTheFlag) {
  const std::string nowhere = dir_.File("no/such/folder.nes");
  window_.saveAnswers.push_back(nowhere);
  SaveRomFileAsCommand(rom_, window_);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: Could not open ROM '" + nowhere + "'.",
                                       "       No such file or directory.", kProcessCompleted}));
  EXPECT_EQ(rom_.RomPath, path_);
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(SaveAsTest, CancelDoesNothingAndNoImageIsRefused) {
  // A cancelled dialog logs nothing, not even the completed line.
  window_.saveAnswers.push_back(std::nullopt);
  SaveRomFileAsCommand(rom_, window_);
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_EQ(rom_.RomPath, path_);
  EXPECT_TRUE(rom_.RomModified);

  // Leaves path and flag as they are, so it is the missing image alone that makes the command
  // refuse. The single dialog counted below is the cancelled one from before.
  FreeRomBuffers(rom_);
  SaveRomFileAsCommand(rom_, window_);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: No ROM file loaded!"}));
  EXPECT_EQ(window_.dialogs.size(), 1u) << "no dialog without an image";
}

}  // namespace
}  // namespace h4
