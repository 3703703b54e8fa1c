// Translation progress: the strings of a script whose block is not empty
// and encodes to other bytes than the image's string in its place, on the
// demo cartridge (the cases all frontends share) and on small scripts.

#include "translation/translation_progress.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "decode/script_template.h"
#include "demo_kit_test.h"
#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/progress_cases.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

using test::Bytes;

class DemoProgressTest : public test::DemoKitTest {
 protected:
  std::string Script(const std::string& start) {
    RomImage rom = LoadedRomImage(image_, dir_.File("demo.nes"));
    return start == "filled" ? BuildFilledScript(rom, table_) : BuildScriptTemplate(rom, table_);
  }
};

// "; @done" directly above a block's .TEXT counts the string translated
// with its text the original's own (or an empty block); anywhere else it is
// a plain comment. The list names each string by its original's text.
TEST_F(DemoProgressTest, DoneMarksAndTheOriginalsTextInTheList) {
  const std::string filled = Script("filled");
  const auto marked = [&](std::string script, const std::string& text, const std::string& mark) {
    const std::size_t at = script.find(".TEXT\r\n" + text + "\r\n");
    EXPECT_NE(at, std::string::npos) << text;
    script.insert(at, mark);
    return script;
  };
  struct Case {
    const char* name;
    std::string script;
    int translated;
  };
  const Case cases[] = {
      {"unmarked", filled, 0},
      {"done above Buy", marked(filled, "Buy", "; @done\r\n"), 1},
      {"done above Buy and Sell",
       marked(marked(filled, "Buy", "; @done\r\n"), "Sell", "; @done\r\n"), 2},
      {"done, then a label", marked(filled, "Buy", "; @done\r\n_Label_X:\r\n"), 0},
      {"another comment", marked(filled, "Buy", "; @done later\r\n"), 0},
  };
  const EncodeIndex index(table_);
  for (const Case& c : cases) {
    const TranslationProgress progress = MeasureTranslation(image_, index, c.script, &table_);
    EXPECT_EQ(progress.translated, c.translated) << c.name;
    EXPECT_EQ(progress.strings, 28) << c.name;
  }
  const TranslationProgress fresh = MeasureTranslation(image_, index, Script("template"), &table_);
  ASSERT_GE(fresh.untranslated.size(), 2u);
  EXPECT_EQ(fresh.untranslated[0].firstText, "");
  EXPECT_EQ(UntranslatedShownText(fresh.untranslated[0]), "Welcome to Halcyra, [Hero].");
  EXPECT_EQ(UntranslatedShownText(fresh.untranslated[1]), "The harbour gate opens at dawn.");
}

// The demo's string at 0xB130 is empty: whatever its block holds, typed
// text, a done mark or nothing, it is neither counted nor listed, in the
// template and in the pre-filled script alike.
TEST_F(DemoProgressTest, AStringWhoseOriginalIsEmptyIsNotCounted) {
  const EncodeIndex index(table_);
  for (const std::string start : {"template", "filled"}) {
    const std::string script = Script(start);
    const std::string blockOfEmpty = "; [0000B130], Length: 0\r\n; \r\n.TEXT\r\n";
    const std::size_t at = script.find(blockOfEmpty);
    ASSERT_NE(at, std::string::npos) << start;
    int blocks = 0;
    for (std::size_t p = script.find(".TEXT\r\n"); p != std::string::npos;
         p = script.find(".TEXT\r\n", p + 1))
      ++blocks;
    std::string typed = script;
    typed.insert(at + blockOfEmpty.size(), "Leer\r\n");
    std::string marked = script;
    marked.insert(at + blockOfEmpty.size() - std::string(".TEXT\r\n").size(), "; @done\r\n");
    for (const std::string* edited : std::array<const std::string*, 3>{&script, &typed, &marked}) {
      const TranslationProgress progress = MeasureTranslation(image_, index, *edited, &table_);
      EXPECT_EQ(progress.strings, blocks - 1) << start;
      EXPECT_EQ(progress.translated, 0) << start;
      for (const UntranslatedString& s : progress.untranslated) {
        EXPECT_NE(UntranslatedShownText(s), "(empty)") << start << ", string " << s.number;
      }
      EXPECT_EQ(progress.untranslated.size(), static_cast<std::size_t>(blocks - 1)) << start;
    }
  }
}

TEST_F(DemoProgressTest, CountsEachSharedCase) {
  const std::vector<test::ProgressCase> cases = test::ReadProgressCases();
  ASSERT_GE(cases.size(), 4u);
  const EncodeIndex index(table_);
  for (const test::ProgressCase& c : cases) {
    const std::string script = test::ApplyProgressCase(c, Script(c.start));
    const TranslationProgress progress = MeasureTranslation(image_, index, script);
    EXPECT_EQ(progress.translated, c.translated) << c.name;
    EXPECT_EQ(progress.strings, c.strings) << c.name;
    EXPECT_EQ(progress.untranslated.size(), static_cast<std::size_t>(c.strings - c.translated))
        << c.name;
    EXPECT_EQ(TranslationProgressText(progress), "Translated: " + std::to_string(c.translated) +
                                                     " of " + std::to_string(c.strings) +
                                                     " strings")
        << c.name;
  }
}

// The strings not yet translated: each with its number, its .TEXT line and
// its first text line, in order; the translated ones are left out.
TEST_F(DemoProgressTest, ListsTheStringsNotYetTranslated) {
  test::ProgressCase c;
  c.edits = {{"Buy", "Kaufen"}, {"The harbour gate opens at dawn.", "Das Hafentor"}};
  const std::string script = test::ApplyProgressCase(c, Script("filled"));
  const TranslationProgress progress = MeasureTranslation(image_, EncodeIndex(table_), script);
  ASSERT_EQ(progress.translated, 2);
  ASSERT_EQ(progress.untranslated.size(), 26u);
  const auto lineOf = [&](const std::string& text) {
    const std::size_t at = script.find(".TEXT\r\n" + text + "\r\n");
    return 1 + std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  };
  EXPECT_EQ(progress.untranslated[0], (UntranslatedString{1, lineOf("Welcome to Halcyra, [Hero]."),
                                                          "Welcome to Halcyra, [Hero].", ""}));
  EXPECT_EQ(progress.untranslated[1], (UntranslatedString{4, lineOf("Sell"), "Sell", ""}));
}

struct SmallCase {
  const char* name;
  std::string script;
  int translated;
  int strings;
};

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class SmallProgressTest : public testing::TestWithParam<SmallCase> {};

// The sample bank: strings "AB[$40]", "ingA", "B", then empty ones.
TEST_P(SmallProgressTest, Counts) {
  const TranslationProgress progress = MeasureTranslation(
      test::SampleBankImage(), EncodeIndex(test::SampleBankTable()), GetParam().script);
  EXPECT_EQ(progress.translated, GetParam().translated);
  EXPECT_EQ(progress.strings, GetParam().strings);
}

const std::string kHead = ".START-TEXT = $0x2F07D\r\n.END-TEXT   = $0x2FC50\r\n";

INSTANTIATE_TEST_SUITE_P(
    Scripts, SmallProgressTest,
    testing::Values(
        SmallCase{"SameBytesWrittenOtherwise",
                  kHead + ".TEXT\r\nA\r\nB[$40]\r\n.ENDT\r\n.TEXT\r\n[$24]A\r\n.ENDT\r\n", 0, 2},
        SmallCase{"CharacterWithoutMatchGivesNoByte", kHead + ".TEXT\r\nAxB[$40]\r\n.ENDT\r\n", 0,
                  1},
        SmallCase{"OneByteMore", kHead + ".TEXT\r\nAB[$40]A\r\n.ENDT\r\n", 1, 1},
        SmallCase{
            "PairsFollowTheImagesStrings",
            kHead + ".TEXT\r\nBBBBBB\r\n.ENDT\r\n.TEXT\r\ningA\r\n.ENDT\r\n.TEXT\r\nB\r\n.ENDT\r\n",
            1, 3},
        // The fourth block lies over an empty string: not counted, empty or
        // not.
        SmallCase{"EmptyBlockOverEmptyString",
                  kHead + ".TEXT\r\nAB[$40]\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n"
                          ".TEXT\r\n.ENDT\r\n",
                  0, 3},
        SmallCase{
            "TextOverEmptyString",
            kHead + ".TEXT\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n.TEXT\r\nA\r\n.ENDT\r\n",
            0, 3},
        SmallCase{"NoStartTextNothingToCompare", ".TEXT\r\nAB[$40]\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n",
                  1, 2},
        SmallCase{
            "SecondStartTextPairsFromItsOffset",
            kHead + ".TEXT\r\nA\r\n.ENDT\r\n.START-TEXT = $0x2F081\r\n.TEXT\r\ningA\r\n.ENDT\r\n",
            1, 2},
        SmallCase{"BlockWithoutEndtEndsAtNextText", kHead + ".TEXT\r\nAB[$40]\r\n.TEXT\r\ningA", 0,
                  2},
        SmallCase{"PastEndTextNoString",
                  ".START-TEXT = $0x2F07D\r\n.END-TEXT = $0x2F082\r\n.TEXT\r\nAB[$40]\r\n.ENDT\r\n"
                  ".TEXT\r\ningA\r\n.ENDT\r\n",
                  1, 2},
        SmallCase{"NoBlocks", kHead, 0, 0}),
    test::CaseName());

// The count against the image as loaded needs a table in use: the same
// texts with no table file loaded (TablePath empty) count nothing, even
// with an index at hand.
TEST(LoadedTranslationTest, NoCountWithoutATableInUse) {
  const RomImage rom = LoadedRomImage(test::SampleBankImage(), "/game.nes");
  CharTable table = test::SampleBankTable();
  const EncodeIndex index(table);
  const std::string script = kHead + ".TEXT\r\nAB[$40]A\r\n.ENDT\r\n";
  table.TablePath = "/game.tbl";
  const std::optional<TranslationProgress> loaded =
      MeasureLoadedTranslation(rom, table, &index, script);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->translated, 1);
  table.TablePath.clear();
  EXPECT_FALSE(MeasureLoadedTranslation(rom, table, &index, script).has_value());
  EXPECT_FALSE(MeasureLoadedTranslation(rom, table, nullptr, script).has_value());
}

// Measured while typing goes on, against the image as loaded read through
// its record: what a copy of the loaded bytes gives, after writes that kept
// their pages; a page the strings lie in written without that is no count;
// a page far from them is never looked at.
TEST(LoadedTranslationTest, ReadsTheLoadedBytesThroughTheRecord) {
  RomImage rom = LoadedRomImage(test::SampleBankImage(), "/game.nes");
  CharTable table = test::SampleBankTable();
  table.TablePath = "/game.tbl";
  const EncodeIndex index(table);
  const std::string script = kHead + ".TEXT\r\nAB[$40]A\r\n.ENDT\r\n.TEXT\r\ningA\r\n.ENDT\r\n";
  std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  const std::optional<TranslationProgress> before =
      MeasureLoadedTranslation(rom, table, &index, script);
  ASSERT_TRUE(before.has_value());
  // An insertion's write over the strings, kept first.
  rom.Buffers->Loaded.KeepBefore(data, 0x2F07D, 0x2F090);
  std::fill(data.begin() + 0x2F07D, data.begin() + 0x2F090, std::uint8_t{0x03});
  EXPECT_EQ(MeasureLoadedTranslation(rom, table, &index, script), before);
  EXPECT_EQ(MeasureTranslation(*LoadedImageBytes(rom), index, script, &table), *before);
  // Far from the strings, a byte changed behind the record's back.
  data[0x100] ^= 0xFF;
  EXPECT_EQ(MeasureLoadedTranslation(rom, table, &index, script), before);
  // Where they lie, on a page not kept: the bytes as loaded are not known
  // any more.
  RomImage other = LoadedRomImage(test::SampleBankImage(), "/game.nes");
  other.Buffers->RomData[0x2F07E] ^= 0xFF;
  EXPECT_FALSE(MeasureLoadedTranslation(other, table, &index, script).has_value());
}

TEST(TranslationProgressText, SaysStringForOne) {
  EXPECT_EQ(TranslationProgressText({1, 0, {}}), "Translated: 0 of 1 string");
  EXPECT_EQ(TranslationProgressText({}), "Translated: 0 of 0 strings");
}

}  // namespace
}  // namespace h4
