// An image made in memory from a file's bytes is the image Open ROM file
// makes from that file.

#include "rom/rom_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct SizeCase {
  const char* name;
  std::size_t size;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name << " (" << c.size << " bytes)"; }

class LoadedRomImageTest : public testing::TestWithParam<SizeCase> {};

TEST_P(LoadedRomImageTest, IsWhatOpenRomFileLoads) {
  Bytes data(GetParam().size);
  // 31 is odd, so 256 bytes in a row are all different: index 0 gives 7, index 1 gives 38, index 9
  // gives 286 - 256 = 30. A shift by anything but a multiple of 256 therefore shows. For size 0
  // the loop does not run and the file is written empty.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  test::TempDir dir;
  const std::string path = dir.File("game.nes");
  test::WriteFileBytes(path, data);
  test::ScriptedWindow window;
  RomImage opened;
  OpenRomFile(opened, window, path);
  // A hard stop, because Buffers is followed below. The window's messages tell why the load
  // failed.
  ASSERT_TRUE(IsRomLoaded(opened)) << testing::PrintToString(window.messages);

  const RomImage made = LoadedRomImage(data, path);
  ASSERT_TRUE(IsRomLoaded(made));
  EXPECT_EQ(made.RomPath, opened.RomPath);
  EXPECT_EQ(made.RomSize, opened.RomSize);
  EXPECT_EQ(made.RomModified, opened.RomModified);
  EXPECT_TRUE(made.Buffers->RomData == opened.Buffers->RomData);
  EXPECT_TRUE(made.Buffers->CpuView == opened.Buffers->CpuView);
  EXPECT_TRUE(made.Buffers->TargetMarks == opened.Buffers->TargetMarks);
  // Both recorded the bytes as loaded: a patch can be made against them.
  EXPECT_EQ(made.Buffers->Loaded.Rebuild(made.Buffers->RomData), data);
  EXPECT_EQ(opened.Buffers->Loaded.Rebuild(opened.Buffers->RomData), data);
}

// A load that records no loaded bytes loads the same image; a patch against
// it has nothing to be made from.
TEST_P(LoadedRomImageTest, WithoutRecordLoadsTheSameImage) {
  Bytes data(GetParam().size);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  test::TempDir dir;
  const std::string path = dir.File("game.nes");
  test::WriteFileBytes(path, data);
  test::ScriptedWindow recordedWindow;
  test::ScriptedWindow skippedWindow;
  RomImage recorded;
  RomImage skipped;
  OpenRomFile(recorded, recordedWindow, path);
  OpenRomFile(skipped, skippedWindow, path, LoadedRecord::kSkip);
  ASSERT_TRUE(IsRomLoaded(skipped)) << testing::PrintToString(skippedWindow.messages);

  EXPECT_EQ(skipped.RomSize, recorded.RomSize);
  EXPECT_EQ(skipped.RomModified, recorded.RomModified);
  EXPECT_TRUE(skipped.Buffers->RomData == data);
  EXPECT_TRUE(skipped.Buffers->CpuView == recorded.Buffers->CpuView);
  EXPECT_TRUE(skipped.Buffers->TargetMarks == recorded.Buffers->TargetMarks);
  EXPECT_EQ(skippedWindow.log.Lines(), recordedWindow.log.Lines());
  EXPECT_FALSE(skipped.Buffers->Loaded.Recorded());
  EXPECT_EQ(skipped.Buffers->Loaded.Rebuild(skipped.Buffers->RomData), std::nullopt);
}

// 0 bytes must still count as loaded, 0x1801 ends partway through a page, and 0x40010 is 0x10
// bytes plus sixteen banks of 0x4000.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadedRomImageTest,
                         testing::Values(SizeCase{"Empty", 0}, SizeCase{"OnePage", 0x1000},
                                         SizeCase{"PartPage", 0x1801},
                                         SizeCase{"DemoCartridge", 0x40010}),
                         test::CaseName());

// A project's original is what the translation counts from; the bytes as
// loaded stay the file's own, changed or not since.
TEST(LoadedImageBytes, AreTheOriginalWhereThereIsOneAndBytesAsLoadedTheFiles) {
  EXPECT_EQ(LoadedImageBytes(RomImage{}), std::nullopt);
  EXPECT_EQ(BytesAsLoaded(RomImage{}), std::nullopt);
  const Bytes file(0x1801, 0x22);
  RomImage rom = LoadedRomImage(file, "out.nes");
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  rom.Buffers->Loaded.KeepBefore(data, 0x10, 0x11);
  data[0x10] = 0x99;
  EXPECT_EQ(LoadedImageBytes(rom), std::optional(file));
  EXPECT_EQ(BytesAsLoaded(rom), std::optional(file));
  const Bytes original(0x1801, 0x11);
  rom.Buffers->Original = OriginalImage{"base.nes", original};
  EXPECT_EQ(LoadedImageBytes(rom), std::optional(original));
  EXPECT_EQ(BytesAsLoaded(rom), std::optional(file));
}

}  // namespace
}  // namespace h4
