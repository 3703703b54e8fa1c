/*
 * Checks that the decode command hands the script back to its caller and leaves the window alone,
 * writing to the Log only when it refuses. A test prepares a RomImage, runs DecodeTextCommand
 * against a ScriptedWindow that records what reaches it, then inspects the result, the window and
 * the image's buffers. A refusal is nullopt plus one Log line, worded differently for a missing
 * image and for one too small.
 */
#include "decode/decode_command.h"

#include <gtest/gtest.h>

#include "decode/script_template.h"
#include "support/case_name.h"
#include "support/same_bytes.h"
#include "support/scripted_window.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::LoadedImage;
using test::PatternImage;
using test::ScriptedWindow;
using Lines = std::vector<std::string>;

// The script comes back as the command's value: the window layer is not
// where it goes.
TEST(DecodeTextCommand, GivesTheTemplateAndLogsNothing) {
  RomImage rom = LoadedImage(test::SampleBankImage());
  ScriptedWindow window;
  // Text already in the view, so that a replacement would show.
  window.text = "the user's edits";

  const std::optional<std::string> script = DecodeTextCommand(rom, test::SampleBankTable(), window);

  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(test::FirstDifference(*script, test::SampleBankTemplateWithTable()), "");
  EXPECT_EQ(window.replaceCount, 0);
  EXPECT_EQ(window.text, std::optional<std::string>("the user's edits"));
  EXPECT_TRUE(window.LogLines().empty());
  EXPECT_TRUE(window.dialogs.empty());
  EXPECT_TRUE(window.messages.empty());
}

// A path alone is no loaded image: with RomPath set but no Buffers, the command gives the same
// error and creates no buffers.
TEST(DecodeTextCommand, WithoutImageLogsAndKeepsTheView) {
  RomImage empty;
  RomImage pathOnly;
  pathOnly.RomPath = "/fixture/failed.nes";
  for (RomImage* rom : {&empty, &pathOnly}) {
    ScriptedWindow window;
    EXPECT_EQ(DecodeTextCommand(*rom, test::SampleBankTable(), window), std::nullopt);
    EXPECT_EQ(window.LogLines(), Lines{"Error: ROM file not loaded."});
    EXPECT_EQ(window.replaceCount, 0);
    EXPECT_FALSE(rom->Buffers.has_value());
  }
}

// An image too small for the text bank is refused with one Log line, and
// nothing is read or written (the sanitizer build catches any stray access).
class SmallImageTest : public testing::TestWithParam<std::size_t> {};

TEST_P(SmallImageTest, IsRefusedWithOneLogLine) {
  RomImage rom = LoadedImage(PatternImage(GetParam()));
  const RomBuffers before = *rom.Buffers;
  ScriptedWindow window;

  EXPECT_EQ(DecodeTextCommand(rom, test::SampleBankTable(), window), std::nullopt);

  EXPECT_EQ(window.LogLines(), Lines{"Error: ROM file too small to hold the text bank."});
  EXPECT_EQ(window.replaceCount, 0);
  EXPECT_TRUE(test::SameBytes(rom.Buffers->RomData, before.RomData));
  EXPECT_EQ(rom.Buffers->CpuView, before.CpuView);
  EXPECT_EQ(rom.Buffers->TargetMarks, before.TargetMarks);
}

// The bank's last byte, 0xBFFF, lies at file offset 0x3000F, so 0x30010 bytes are needed and the
// last size is one short.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallImageTest,
                         testing::Values(0, 1, 16, 0xFFFF, 0x10000, 0x2C010, 0x2F07D, 0x2FC50,
                                         0x3000F),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           return "Size" + std::to_string(param.param);
                         });

TEST(DecodeTextCommand, ImageOfExactlyTheBankSizeDecodes) {
  test::Bytes image = PatternImage(0x30010);
  test::SetPointers(image, std::vector<std::uint16_t>(11, 0xB06D));
  RomImage rom = LoadedImage(image);
  ScriptedWindow window;

  const std::optional<std::string> script = DecodeTextCommand(rom, CharTable(), window);

  EXPECT_TRUE(window.LogLines().empty());
  ASSERT_TRUE(script.has_value());
  // Building writes into the work buffers, so the expected script comes from a freshly loaded
  // image.
  RomImage again = LoadedImage(image);
  EXPECT_EQ(*script, BuildScriptTemplate(again, CharTable()));
}

}  // namespace
}  // namespace h4
