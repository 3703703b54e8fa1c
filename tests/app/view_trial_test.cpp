#include "app/view_trial.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/view_text.h"
#include "support/case_name.h"
#include "support/text_bank_fixture.h"

namespace h4 {

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::u16string kRegion = u".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n";

CharTable Latin1Table() {
  CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x0C, "\xE9"}});
  table.TablePath = "/fixture/latin1.tbl";
  return table;
}

// The same letters, é as UTF-8.
CharTable Utf8Table() {
  CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x0C, "\xC3\xA9"}});
  table.TablePath = "/fixture/utf8.tbl";
  return table;
}

struct TrialMark {
  std::int64_t line;
  std::int64_t column;
  std::int64_t viewColumn;
  MarkSeverity severity;
  std::string message;

  friend bool operator==(const TrialMark&, const TrialMark&) = default;
};

void PrintTo(const TrialMark& m, std::ostream* os) {
  *os << "{" << m.line << ":" << m.column << " (view " << m.viewColumn << ") "
      << (m.severity == MarkSeverity::kError ? "error" : "warning") << " '" << m.message << "'}";
}

struct TrialCase {
  const char* name;
  bool utf8;
  std::u16string text;
  std::vector<TrialMark> marks;
  std::string room;
};

void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class ViewTrialTest : public testing::TestWithParam<TrialCase> {};

// The marks' columns are the bytes' as the Log counts them and the view's
// characters where the view puts them; the meter counts every error mark.
TEST_P(ViewTrialTest, MarksAndCountsWhatTheInsertionWouldSay) {
  const TrialCase& c = GetParam();
  const Bytes image = test::PatternImage(0x40010);
  RomImage rom = test::LoadedImage(image);
  const CharTable table = c.utf8 ? Utf8Table() : Latin1Table();
  const EncodeIndex index(table);
  const ViewTrial trial = TryViewText(rom, table, &index, std::nullopt, c.text,
                                      c.utf8 ? TextEncoding::kUtf8 : TextEncoding::kLatin1);
  std::vector<TrialMark> marks;
  ASSERT_EQ(trial.viewColumns.size(), trial.marks.size());
  for (std::size_t i = 0; i < trial.marks.size(); ++i) {
    const ScriptMark& mark = trial.marks[i];
    marks.push_back({mark.line, mark.column, trial.viewColumns[i], mark.severity, mark.message});
  }
  EXPECT_EQ(marks, c.marks);
  EXPECT_EQ(trial.room, c.room);
  EXPECT_TRUE(rom.Buffers->RomData == image) << "the trial wrote into the image";
  EXPECT_FALSE(rom.RomModified);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ViewTrialTest,
    testing::Values(
        TrialCase{"Clean",
                  false,
                  kRegion + u".TEXT\nAB\u00E9\n.ENDT\n",
                  {},
                  "Room: 3022 of 3026 bytes left"},
        // é is two bytes in UTF-8: the '~' after two of them is byte 5,
        // character 3.
        TrialCase{
            "Utf8ColumnsDiffer",
            true,
            kRegion + u".TEXT\n\u00E9\u00E9~\n.ENDT\n",
            {{4, 5, 3, MarkSeverity::kError, "no table entry for the character '~' (byte 7E)"}},
            "Room: 3022 of 3026 bytes left (counting 1 byte the table lacks as it stands), 1 "
            "error"},
        // A character no byte can stand for is named as what it is.
        TrialCase{"Latin1CharacterAboveFF",
                  false,
                  kRegion + u".TEXT\nA\u2019B\n.ENDT\n",
                  {{4, 2, 2, MarkSeverity::kError,
                    "the character '\xE2\x80\x99' (U+2019) is not a single byte"}},
                  "Room: 3022 of 3026 bytes left (counting 1 byte the table lacks as it stands), 1 "
                  "error"},
        // Every failing line counts, not only the first.
        TrialCase{
            "TwoErrorLines",
            false,
            kRegion + u".TEXT\nA~\nB~\n.ENDT\n",
            {{4, 2, 2, MarkSeverity::kError, "no table entry for the character '~' (byte 7E)"},
             {5, 2, 2, MarkSeverity::kError, "no table entry for the character '~' (byte 7E)"}},
            "Room: 3021 of 3026 bytes left (counting 2 bytes the table lacks as they stand), 2 "
            "errors"},
        // A refusal no single line shows: the region read as offset 2.
        TrialCase{"RegionInTheHeader",
                  false,
                  u".START-TEXT = 2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n",
                  {{3, 1, 1, MarkSeverity::kWarning,
                    "strings written outside the text bank (0x2C010 to 0x3000F), at 0x2 to 0x4"},
                   {3, 1, 1, MarkSeverity::kError,
                    "write position 0x2 inside the iNES header (the image's first 16 bytes)"}},
                  "Room: 195658 of 195661 bytes left, 1 error, 1 warning"},
        // A script without a .TEXT block: its warning, which has no place.
        TrialCase{"NoTextBlock",
                  false,
                  u"; only a comment\n",
                  {},
                  "Room: the view holds no script, 1 warning"},
        TrialCase{"Empty", false, u"", {}, "Room: the view holds no script"},
        // The trial goes on past its first error: a character the table
        // lacks does not hide a later string of 300 bytes.
        TrialCase{"UnencodableThenStringTooLong",
                  false,
                  kRegion + u".TEXT\nA\u00F6\n.ENDT\n.TEXT\n" + std::u16string(100, u'A') + u"\n" +
                      std::u16string(100, u'A') + u"\n" + std::u16string(100, u'A') + u"\n.ENDT\n",
                  {{4, 2, 2, MarkSeverity::kError,
                    "no table entry for the character '\xC3\xB6' (byte F6)"},
                   {9, 56, 56, MarkSeverity::kError, "the string is longer than 255 bytes"}},
                  "Room: 2722 of 3026 bytes left (counting 1 byte the table lacks as it stands), 2 "
                  "errors"},
        // Nor does a string too long hide the region's overflow after it.
        TrialCase{"StringTooLongThenOverflow",
                  false,
                  u".START-TEXT = $2F07D\n.END-TEXT = $2F1BE\n.TEXT\n" + std::u16string(150, u'A') +
                      u"\n" + std::u16string(150, u'A') + u"\n.ENDT\n.TEXT\n" +
                      std::u16string(100, u'B') + u"\n.ENDT\n",
                  {{5, 106, 106, MarkSeverity::kError, "the string is longer than 255 bytes"},
                   // On the string that grew past the room (the region's
                   // strings were empty), not on its 19th byte, the first
                   // past the end.
                   {7, 1, 1, MarkSeverity::kError,
                    "the text does not fit in the region (.END-TEXT 0x2F1BE): this string grew "
                    "from 0 to 100 bytes, and the strings after it no longer fit"}},
                  "Room: 82 bytes over, 2 errors"},
        // A string with no place is not counted, and the trial says so.
        TrialCase{"StringWithoutAPlace",
                  false,
                  u".END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n",
                  {{2, 1, 1, MarkSeverity::kError, "a string before the file's .START-TEXT"},
                   {2, 1, 1, MarkSeverity::kWarning,
                    "the strings before the file's .START-TEXT have no place: the room they take "
                    "is not counted"}},
                  "Room: the view holds no script, 1 error, 1 place not judged"},
        // A text line longer than one read is inserted whole when its split
        // changes nothing: no mark, no error.
        TrialCase{"LongLineSplitWithoutLoss",
                  false,
                  kRegion + u".TEXT\n" + std::u16string(255, u'A') + u"\n.ENDT\n",
                  {},
                  "Room: 2770 of 3026 bytes left"}),
    test::CaseName());

// With a preview profile in use, what does not fit the game's box is a
// warning mark at its place, counted in the room line; never an error.
TEST(ViewTrial, WithAProfileWhatDoesNotFitTheBoxIsAWarning) {
  const Bytes image = test::PatternImage(0x40010);
  RomImage rom = test::LoadedImage(image);
  const CharTable table = Latin1Table();
  const EncodeIndex index(table);
  PreviewProfile profile;
  profile.fontOffset = 0x10;
  profile.fontTiles = 0x0C;  // A and B have tiles, the code of é (0x0C) none
  profile.columns = 3;
  profile.lines = 1;
  const TextPreview preview(profile, table, ImageBytes(rom));
  const std::u16string text = kRegion + u".TEXT\nAB\n.ENDT\n.TEXT\nAAAA\u00E9\n.ENDT\n";

  const ViewTrial trial =
      TryViewText(rom, table, &index, std::nullopt, text, TextEncoding::kLatin1, &preview);
  std::vector<TrialMark> marks;
  for (std::size_t i = 0; i < trial.marks.size(); ++i) {
    const ScriptMark& mark = trial.marks[i];
    marks.push_back({mark.line, mark.column, trial.viewColumns[i], mark.severity, mark.message});
  }
  const std::vector<TrialMark> expected = {
      {7, 1, 1, MarkSeverity::kWarning,
       "the word 'AAAA\xE9' is longer than a line (5 tiles of 3): the game breaks it"},
      {7, 5, 5, MarkSeverity::kWarning, "the font has no tile for '\xE9'"},
  };
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(trial.errors, 0u);
  EXPECT_EQ(trial.room, "Room: 3017 of 3026 bytes left, 2 warnings");

  const ViewTrial without =
      TryViewText(rom, table, &index, std::nullopt, text, TextEncoding::kLatin1);
  EXPECT_TRUE(without.marks.empty());
  EXPECT_EQ(without.room, "Room: 3017 of 3026 bytes left");
}

// With a project's glossary, a translated string that lacks a term's agreed
// translation is a warning mark at its block, naming the term; the strings
// count from the image as loaded.
TEST(ViewTrial, WithAGlossaryAMissingTermIsAWarning) {
  Bytes image = test::PatternImage(0x40010);
  const Bytes strings = {2, 0x0A, 0x0B, 1, 0x0B};
  std::copy(strings.begin(), strings.end(), image.begin() + 0x2F07D);
  RomImage rom = test::LoadedImage(image);
  const CharTable table = Latin1Table();
  const EncodeIndex index(table);
  StringTableError error;
  const std::vector<GlossaryTerm> glossary =
      *ReadGlossary("term,translation,note\nAB,AA,\nB,B,\n", error);
  const std::u16string text = kRegion + u".TEXT\nBA\n.ENDT\n.TEXT\nB\n.ENDT\n";

  const ViewTrial trial = TryViewText(rom, table, &index, std::nullopt, text, TextEncoding::kLatin1,
                                      nullptr, &glossary);
  ASSERT_EQ(trial.marks.size(), 1u);
  EXPECT_EQ(trial.marks[0].line, 3) << "the first block's .TEXT line";
  EXPECT_EQ(trial.marks[0].severity, MarkSeverity::kWarning);
  EXPECT_EQ(trial.marks[0].message, "the glossary gives 'AB' as 'AA', which the translation lacks");
  EXPECT_EQ(trial.errors, 0u);
  EXPECT_EQ(trial.warnings, 1u);
  EXPECT_TRUE(
      TryViewText(rom, table, &index, std::nullopt, text, TextEncoding::kLatin1).marks.empty());
}

// Four strings of three bytes fill the region; the second grows by two, so
// the last one (a filler) runs past the end: the error is on the second,
// which grew, and says by how much; the Log's lines are the insertion's.
TEST(ViewTrial, DoesNotFitPointsAtTheStringThatGrew) {
  test::Bytes image = test::PatternImage(0x40010);
  for (std::size_t k = 0; k < 4; ++k) {
    image[0x2F07D + 4 * k] = 3;
    std::fill_n(image.begin() + 0x2F07E + 4 * k, 3, 0x0A);
  }
  RomImage rom = test::LoadedImage(image);
  const CharTable table = Latin1Table();
  const EncodeIndex index(table);
  struct Case {
    const char* name;
    std::u16string second;
    std::int64_t line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"second grew", u"AAAAA", 6,
       "the text does not fit in the region (.END-TEXT 0x2F08E): this string grew from 3 to 5 "
       "bytes, and the strings after it no longer fit"},
      {"none grew", u"AAA", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // .END-TEXT leaves 16 bytes: the four strings as they are.
    const std::u16string text =
        u".START-TEXT = $2F07D\n.END-TEXT = $2F08E\n.TEXT\nAAA\n.ENDT\n"
        u".TEXT\n" +
        c.second + u"\n.ENDT\n.TEXT\nAAA\n.ENDT\n.TEXT\nAAA\n.ENDT\n";
    const ViewTrial trial =
        TryViewText(rom, table, &index, std::nullopt, text, TextEncoding::kLatin1);
    if (c.line == 0) {
      EXPECT_TRUE(trial.marks.empty());
      EXPECT_EQ(trial.room, "Room: 0 of 16 bytes left");
      continue;
    }
    ASSERT_EQ(trial.marks.size(), 1u);
    EXPECT_EQ(trial.marks[0].line, c.line);
    EXPECT_EQ(trial.marks[0].column, 1);
    EXPECT_EQ(trial.marks[0].message, c.message);
    EXPECT_EQ(trial.room, "Room: 2 bytes over, 1 error");
  }
}

TEST(ViewTrial, WithoutATableMarksWhatNeedsNone) {
  RomImage rom = test::LoadedImage(test::PatternImage(0x40010));
  const ViewTrial trial =
      TryViewText(rom, CharTable(), nullptr, std::nullopt, u"stray\n", TextEncoding::kLatin1);
  EXPECT_EQ(trial.room, "Room: no table loaded");
  ASSERT_EQ(trial.marks.size(), 1u);
  EXPECT_EQ(trial.marks[0].message, "text outside a .TEXT block (or a misspelt directive)");
  EXPECT_EQ(trial.errors, 1u);
}

// The bytes tried are those Save TEXT DATA writes, but for a character that
// cannot be written, which stands as 0x7F; each line's map leads from a
// byte back to its character.
TEST(TrialBytesOfViewText, StandsInForWhatCannotBeWritten) {
  struct Row {
    const char* name;
    std::u16string text;
    TextEncoding encoding;
    std::string bytes;
  };
  const Row rows[] = {
      {"Latin1", u"A\u00E9\u2019\nB\u2029C", TextEncoding::kLatin1, "A\xE9\x7F\r\nB\r\nC"},
      {"Utf8", u"A\u00E9\U0001F600\n\xDC80", TextEncoding::kUtf8,
       "A\xC3\xA9\xF0\x9F\x98\x80\r\n\x80"},
      {"Utf8LoneSurrogate",
       u"A\xD800"
       u"B",
       TextEncoding::kUtf8,
       "A\x7F"
       "B"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TrialBytesOfViewText(row.text, row.encoding), row.bytes);
    const std::optional<std::string> saved = BytesOfViewText(row.text, row.encoding);
    if (saved) {
      EXPECT_EQ(*saved, row.bytes) << "what can be written is written as saved";
    }
  }

  const ViewLineBytes line = BytesOfViewLine(u"\u00E9\U0001F600x", TextEncoding::kUtf8);
  EXPECT_EQ(line.bytes, "\xC3\xA9\xF0\x9F\x98\x80x");
  EXPECT_EQ(line.characterOf, (std::vector<std::int64_t>{0, 0, 1, 1, 1, 1, 3}));
  EXPECT_EQ(line.ViewColumn(7), 4) << "the x";
  EXPECT_EQ(line.ViewColumn(8), 5) << "past the end";
  EXPECT_EQ(SplitViewLines(u"a\r\nb\u2029c\n"),
            (std::vector<std::u16string_view>{u"a", u"b", u"c", u""}));
}

}  // namespace
}  // namespace h4
