// The file of a recovery copy keeps every byte of the work and refuses
// anything cut short, changed or of another format; the image's changes are
// the runs of bytes that differ from the file as it was loaded.

#include "app/recovery_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/rom_commands.h"
#include "support/case_name.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AllByteValues() {
  Bytes bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

struct CopyCase {
  const char* name;
  RecoveryCopy copy;
};

void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

class RecoveryFormatTest : public testing::TestWithParam<CopyCase> {};

TEST_P(RecoveryFormatTest, ParsesBackExactlyWhatWasWritten) {
  const RecoveryCopy& copy = GetParam().copy;
  const std::optional<RecoveryCopy> back = ParseRecoveryCopy(FormatRecoveryCopy(copy));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->SavedAt, copy.SavedAt);
  EXPECT_EQ(back->RomPath, copy.RomPath);
  EXPECT_EQ(back->TablePath, copy.TablePath);
  EXPECT_EQ(back->TextPath, copy.TextPath);
  EXPECT_EQ(back->Encoding, copy.Encoding);
  EXPECT_EQ(back->TextModified, copy.TextModified);
  EXPECT_TRUE(back->Text == copy.Text) << "the text differs";
  EXPECT_EQ(back->RomChanges, copy.RomChanges);
}

// Every shorter piece of a copy, and one byte more, is refused.
TEST_P(RecoveryFormatTest, RefusesACopyCutShortOrWithMore) {
  const std::string whole = FormatRecoveryCopy(GetParam().copy);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ASSERT_FALSE(ParseRecoveryCopy(std::string_view(whole).substr(0, length)).has_value())
        << "cut at " << length << " of " << whole.size();
  }
  EXPECT_FALSE(ParseRecoveryCopy(whole + "x").has_value());
}

RecoveryCopy FullCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  copy.RomPath = "/home/ann/h4/game \xC3\xA9.nes";
  copy.TablePath = "/home/ann/h4/game.tbl";
  copy.TextPath = "/home/ann/h4/text\nwith a line break.txt";
  copy.Encoding = TextEncoding::kUtf8;
  copy.TextModified = true;
  // Line breaks, a character no one byte holds, a lone escape of the UTF-8
  // view, and a character beyond the first 65536.
  copy.Text = u".TEXT\nK\u00E4ufer \u20AC\u2028";
  copy.Text += char16_t{0xDCE4};
  copy.Text += u"\U0001F600\r\n";
  // Every byte value before and after, and a change whose loaded bytes
  // were lost.
  const Bytes all = AllByteValues();
  copy.RomChanges = ImageChanges{
      0x10000,
      {{0x10, all, Bytes(all.rbegin(), all.rend())}, {0x8000, {}, Bytes{0x0A, 0x0D, 0x00}}}};
  return copy;
}

RecoveryCopy TextOnlyCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 5;
  copy.Text = u"typed";
  copy.TextModified = true;
  return copy;
}

RecoveryCopy EmptyImageCopy() {
  RecoveryCopy copy;
  copy.RomPath = "r";
  copy.RomChanges = ImageChanges{};
  return copy;
}

INSTANTIATE_TEST_SUITE_P(Copies, RecoveryFormatTest,
                         testing::Values(CopyCase{"Everything", FullCopy()},
                                         CopyCase{"TextAlone", TextOnlyCopy()},
                                         CopyCase{"EmptyImage", EmptyImageCopy()},
                                         CopyCase{"Nothing", RecoveryCopy()}),
                         test::CaseName());

TEST(RecoveryFormat, RefusesAnotherVersionOrAMisspeltField) {
  const std::string whole = FormatRecoveryCopy(FullCopy());
  for (const auto& [from, to] :
       {std::pair{"recovery 2", "recovery 3"}, std::pair{"encoding utf8", "encoding utf9"},
        std::pair{"textmodified 1", "textmodified 2"}, std::pair{"\ntable ", "\ntables "}}) {
    std::string changed = whole;
    changed.replace(changed.find(from), std::string(from).size(), to);
    EXPECT_FALSE(ParseRecoveryCopy(changed).has_value()) << from;
  }
}

// A copy of the first format, which only builds between releases wrote (it
// kept the whole image).
std::string FirstFormat() {
  using namespace std::string_literals;
  return "h4text recovery 1\nsaved 5\nrom 0\n\ntable 0\n\ntextpath 0\n\nencoding latin1\n"
         "textmodified 1\ntext 4\nh\0i\0\nimage 2\nAB\nend\n"s;
}

TEST(RecoveryFormat, ACopyOfTheFirstFormatIsOneOfAnotherFormat) {
  EXPECT_FALSE(ParseRecoveryCopy(FirstFormat()).has_value());
  const RecoveryCopyPart part = ReadRecoveryCopyPart(FirstFormat());
  EXPECT_EQ(part.Fault,
            "it was written in a format this program does not know ('h4text recovery 1')");
  EXPECT_FALSE(part.HasText);
}

TEST(ImageChanges, RunsOfChangedBytesWithTheBytesTheyReplace) {
  Bytes loaded(0x40, 0x11);
  Bytes now = loaded;
  now[0x01] = 0xA1;
  now[0x05] = 0xA5;  // within the gap: one change from 0x01 to 0x05
  now[0x20] = 0xB0;  // far: a change of its own
  now[0x3F] = 0xCF;  // the last byte
  const ImageChanges changes = ChangesBetween(loaded, now);
  EXPECT_EQ(changes.RomSize, 0x40u);
  ASSERT_EQ(changes.Changes.size(), 3u);
  EXPECT_EQ(changes.Changes[0],
            (ImageChange{0x01, Bytes(5, 0x11), Bytes{0xA1, 0x11, 0x11, 0x11, 0xA5}}));
  EXPECT_EQ(changes.Changes[1], (ImageChange{0x20, Bytes{0x11}, Bytes{0xB0}}));
  EXPECT_EQ(changes.Changes[2], (ImageChange{0x3F, Bytes{0x11}, Bytes{0xCF}}));
  EXPECT_TRUE(ChangesBetween(loaded, loaded).Changes.empty());

  // From a loaded image: against the file's bytes as Open ROM file read them.
  RomImage rom = LoadedRomImage(Bytes(2 * LoadedBytes::kPageSize, 0x11), "game.nes");
  rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, 0x20, 0x21);
  rom.Buffers->RomData[0x20] = 0xB0;
  EXPECT_EQ(ChangesSinceLoad(*rom.Buffers).Changes,
            (std::vector<ImageChange>{{0x20, Bytes{0x11}, Bytes{0xB0}}}));
  // Written without KeepBefore: the loaded bytes are lost, and not guessed.
  rom.Buffers->RomData[LoadedBytes::kPageSize + 0x30] = 0xC0;
  const ImageChanges lost = ChangesSinceLoad(*rom.Buffers);
  ASSERT_EQ(lost.Changes.size(), 1u);
  EXPECT_TRUE(lost.Changes[0].Before.empty());
  EXPECT_EQ(lost.Changes[0].After, rom.Buffers->RomData);
}

// Read from the kept pages alone, the changes are the ones the whole image
// gives, for changes that join across a page boundary, that lie in pages
// apart, in the short last page, and for a page written back as it was.
TEST(ImageChanges, TheKeptPagesGiveTheChangesOfTheWholeImage) {
  constexpr std::size_t kPage = LoadedBytes::kPageSize;
  struct Poke {
    std::size_t at;
    std::uint8_t value;
  };
  struct Row {
    const char* name;
    std::vector<Poke> pokes;
  };
  Bytes loaded(5 * kPage + 77);
  for (std::size_t i = 0; i < loaded.size(); ++i) loaded[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const Row rows[] = {
      {"None", {}},
      {"JoinedAcrossAPage", {{kPage - 2, 0xA0}, {kPage + 3, 0xA1}}},
      {"PagesApart", {{0x10, 0xB0}, {3 * kPage + 5, 0xB1}}},
      {"ThreePagesInARow",
       {{kPage, 0xC0}, {2 * kPage - 1, 0xC1}, {2 * kPage, 0xC2}, {3 * kPage + 1, 0xC3}}},
      {"TheShortLastPage", {{loaded.size() - 1, 0xD0}}},
      {"WrittenBack", {{0x20, 0xE0}, {0x20, loaded[0x20]}, {2 * kPage + 9, 0xE1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RomImage rom = LoadedRomImage(loaded, "game.nes");
    for (const Poke& poke : row.pokes) {
      rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, poke.at, poke.at + 1);
      rom.Buffers->RomData[poke.at] = poke.value;
    }
    const ImageChanges whole = ChangesSinceLoad(rom);
    EXPECT_EQ(whole, ChangesBetween(loaded, rom.Buffers->RomData));
    EXPECT_EQ(ChangesInKeptPages(rom), whole);
  }
  EXPECT_EQ(ChangesInKeptPages(RomImage()), ImageChanges());
}

// The file on disk when the work was kept: 0x2000 bytes of 0x11. The unsaved
// changes: AB at 0x1234 and CD EF at 0x1240. Then another program may change

}  // namespace
}  // namespace h4
