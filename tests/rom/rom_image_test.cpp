// An image made in memory from a file's bytes is the image Open ROM file
// makes from that file.

#include "rom/rom_image.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// 0 bytes must still count as loaded, 0x1801 ends partway through a page, and 0x40010 is 0x10
// bytes plus sixteen banks of 0x4000.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadedRomImageTest,
                         testing::Values(SizeCase{"Empty", 0}, SizeCase{"OnePage", 0x1000},
                                         SizeCase{"PartPage", 0x1801},
                                         SizeCase{"DemoCartridge", 0x40010}),
                         test::CaseName());

}  // namespace
}  // namespace h4
