// The strings list reads the original where it is kept: the same strings as
// against a whole copy of the loaded bytes (LoadedImageBytes), for an image
// changed by writes that kept their pages, for a project's original, for a
// page whose loaded bytes are lost (then the image as it stands, as before)
// and without an image.
#include "translation/script_strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/table_fixture.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

constexpr char kScript[] =
    ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n_Label_0000B06D:\n.TEXT\nAB\n.ENDT\n"
    ".TEXT\nBA\n.ENDT\n.TEXT\nAA\n.ENDT\n";

// Writes `value` at `at` as a writer that keeps its page first.
void KeptWrite(RomImage& rom, std::size_t at, std::uint8_t value) {
  rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, at, at + 1);
  rom.Buffers->RomData[at] = value;
}

struct Case {
  const char* name;
  std::function<void(RomImage&)> change;
  // Against the image as it stands (its loaded bytes lost) rather than
  // against the bytes as loaded.
  bool againstTheImage = false;
};

TEST(LoadedScriptStrings, AreTheStringsOfAWholeCopyOfTheOriginal) {
  const CharTable table = test::MakeTable({"0A=A", "0B=B"});
  const EncodeIndex index(table);
  const Case cases[] = {
      {"AsLoaded", [](RomImage&) {}},
      {"ChangedByAnInsertion",
       [](RomImage& rom) {
         KeptWrite(rom, 0x2F07D, 2);
         KeptWrite(rom, 0x2F07E, 0x0B);
         KeptWrite(rom, 0x2F07F, 0x0A);
       }},
      {"AProjectsOriginal",
       [](RomImage& rom) {
         OriginalImage original{"base.nes", rom.Buffers->RomData};
         original.bytes[0x2F07E] ^= 0x01;
         rom.Buffers->Original = std::move(original);
         KeptWrite(rom, 0x2F07E, 0x0B);
       }},
      {"AStringsPageLost", [](RomImage& rom) { rom.Buffers->RomData[0x2F07E] ^= 0x01; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RomImage rom = test::LoadedImage(test::SampleBankImage());
    c.change(rom);
    const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
    ASSERT_EQ(loaded.has_value(), !c.againstTheImage);
    const std::vector<ScriptString> expected = ReadScriptStrings(
        c.againstTheImage ? ImageBytes(rom) : std::span<const std::uint8_t>(*loaded), index,
        kScript);
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_TRUE(expected[0].originalOffset.has_value());
    EXPECT_TRUE(ReadLoadedScriptStrings(rom, index, kScript) == expected);
  }
  EXPECT_TRUE(ReadLoadedScriptStrings(RomImage(), index, kScript) ==
              ReadScriptStrings(std::span<const std::uint8_t>(), index, kScript));
}

}  // namespace
}  // namespace h4
