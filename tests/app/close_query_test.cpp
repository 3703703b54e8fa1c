#include "app/close_query.h"

#include <gtest/gtest.h>

#include <filesystem>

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

const std::vector<std::uint8_t> kOnDisk = {0x4E, 0x45, 0x53, 0x1A, 0x01, 0x02, 0x03};

// An image loaded from `path` whose first byte was then changed in memory.
RomImage LoadedImage(const std::string& path, bool modified) {
  RomImage rom;
  rom.RomPath = path;
  rom.RomSize = static_cast<std::int32_t>(kOnDisk.size());
  rom.Buffers.emplace();
  rom.Buffers->RomData = kOnDisk;
  rom.Buffers->RomData[0] = 0xEE;
  rom.Buffers->CpuView.resize(kCpuViewSize);
  rom.Buffers->TargetMarks.resize(kOnDisk.size());
  rom.RomModified = modified;
  return rom;
}

struct CloseCase {
  const char* name;
  bool modified;
  std::optional<bool> answer;  // nullopt: no question expected
  bool fileWritable;
  bool expectSaved;
  bool expectModifiedAfter;
};

class CloseQueryTest : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseQueryTest, AsksOnlyForChangesAndAlwaysReleasesTheImage) {
  const CloseCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.File("roms");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/game.nes";
  WriteFileBytes(path, kOnDisk);
  RomImage rom = LoadedImage(path, c.modified);
  // A folder that is gone cannot take the file back, even for root.
  if (!c.fileWritable) std::filesystem::remove_all(folder);

  ScriptedWindow window;
  if (c.answer) window.yesNoAnswers.push_back(*c.answer);
  CloseQueryCommand(rom, window);

  if (c.answer) {
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, "ROM data modified. Save data back to the ROM file?");
    EXPECT_EQ(window.questions[0].caption, "Save modified ROM data...");
  } else {
    EXPECT_TRUE(window.questions.empty());
  }
  EXPECT_FALSE(rom.Buffers.has_value()) << "the close query releases the buffers";
  EXPECT_FALSE(IsRomLoaded(rom));
  EXPECT_EQ(rom.RomPath, path);
  EXPECT_EQ(rom.RomModified, c.expectModifiedAfter);
  EXPECT_TRUE(window.dialogs.empty());
  EXPECT_EQ(window.closeRequests, 0) << "the close query runs inside a close; it asks for none";

  if (!c.fileWritable) {
    EXPECT_EQ(window.LogLines(), (Lines{"Error: Could not open ROM '" + path + "'.",
                                        "       No such file or directory."}));
  } else if (c.expectSaved) {
    EXPECT_EQ(window.LogLines(), (Lines{"ROM data was saved to 'game.nes'."}));
    std::vector<std::uint8_t> expected = kOnDisk;
    expected[0] = 0xEE;
    EXPECT_EQ(ReadFileBytes(path), expected);
  } else {
    EXPECT_TRUE(window.LogLines().empty());
    EXPECT_EQ(ReadFileBytes(path), kOnDisk);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CloseQueryTest,
    testing::Values(CloseCase{"Unchanged", false, std::nullopt, true, false, false},
                    CloseCase{"ChangedNo", true, false, true, false, true},
                    CloseCase{"ChangedYes", true, true, true, true, false},
                    CloseCase{"ChangedYesSaveFails", true, true, false, false, true}),
    test::CaseName());

TEST(CloseQuery, AsksNothingWithoutAnImageWhateverTheFlagSays) {
  // A load that failed after the user declined to save leaves the flag set
  // and no buffers: there is nothing a Yes could save.
  RomImage rom;
  rom.RomPath = "/no/such/game.nes";
  rom.RomModified = true;
  ScriptedWindow window;
  CloseQueryCommand(rom, window);
  EXPECT_TRUE(window.questions.empty());
  EXPECT_TRUE(window.LogLines().empty());
}

TEST(CloseQuery, RunningAgainAfterReleaseAsksNothing) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  WriteFileBytes(path, kOnDisk);
  RomImage rom = LoadedImage(path, true);
  ScriptedWindow window;
  window.yesNoAnswers.push_back(false);
  CloseQueryCommand(rom, window);
  CloseQueryCommand(rom, window);
  EXPECT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(ReadFileBytes(path), kOnDisk);
}

}  // namespace
}  // namespace h4
