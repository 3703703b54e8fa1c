// Strings to a table of rows and back: ids, originals, the CSV/TSV codec,
// and import into a script that changes nothing but what a row gives.

#include "translation/string_exchange.h"

#include <gtest/gtest.h>

#include <sstream>

#include "decode/script_template.h"
#include "demo_kit_test.h"
#include "rom/loaded_bytes.h"
#include "support/cli_runner.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

using test::Bytes;

// Replaces the first occurrence of `from` in `text` after `after`.
std::string ReplaceAfter(std::string text, const std::string& after, const std::string& from,
                         const std::string& to) {
  // Both finds are checked with EXPECT only, so the function runs on after a miss. A missing
  // anchor makes the second find start at npos and find nothing, and replace() at npos throws
  // std::out_of_range. A mistyped anchor therefore ends the test and does not hand back an
  // unedited script.
  const std::size_t anchor = text.find(after);
  EXPECT_NE(anchor, std::string::npos) << after;
  const std::size_t at = text.find(from, anchor);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Holds the demo cartridge's script in two forms: the template, whose blocks are empty, and the
// pre-filled one, whose blocks hold the originals. The helpers build on each other: Strings reads
// a script, Rows turns those strings into table rows, and Import puts edited rows back into the
// same script.
class DemoExchangeTest : public test::DemoKitTest {
 protected:
  void SetUp() override {
    DemoKitTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this check is what
    // keeps the code below from using an image or table that was not set up.
    if (HasFatalFailure()) return;
    RomImage rom = LoadedRomImage(image_, dir_.File("demo.nes"));
    template_ = BuildScriptTemplate(rom, table_);
    // Each builder gets a freshly loaded image, so neither script can depend on what building the
    // other did to its RomImage.
    RomImage again = LoadedRomImage(image_, dir_.File("demo.nes"));
    filled_ = BuildFilledScript(again, table_);
  }

  std::vector<ScriptString> Strings(const std::string& script) const {
    return ReadScriptStrings(image_, *index_, script);
  }
  std::vector<StringRow> Rows(const std::string& script) const {
    return RowsOfStrings(Strings(script), table_, *index_, index_->TableIsUtf8());
  }
  // The strings are read from the very script being imported into, because they carry line numbers
  // (textLine, endLine) that hold for that text alone. After an import, read them again from the
  // result.
  ImportResult Import(const std::string& script, const std::vector<StringRow>& rows) const {
    return ImportRows(script, Strings(script), rows, table_, *index_, index_->TableIsUtf8());
  }
  // Returns a reference into `rows`, so a test edits the row in place; it is good until the vector
  // reallocates. An unknown id fails the test and gives the first row, which needs `rows` not to
  // be empty.
  StringRow& RowOf(std::vector<StringRow>& rows, const std::string& id) {
    for (StringRow& row : rows) {
      if (row.id == id) return row;
    }
    ADD_FAILURE() << "no row " << id;
    return rows.front();
  }

  std::string template_;
  std::string filled_;
};

TEST_F(DemoExchangeTest, RowsOfTheTemplateNameEachStringOnceWithItsOriginal) {
  const std::vector<StringRow> rows = Rows(template_);
  ASSERT_GE(rows.size(), 12u);
  // The first string is pointed at by its label; the second follows it.
  EXPECT_EQ(rows[0].id, "_Label_0000B06D");
  EXPECT_EQ(rows[0].original, "Welcome to Halcyra, [Hero].");
  EXPECT_EQ(rows[0].address, "0000B06D");
  // A block that follows a label's first one is named by that label and its distance from it, here
  // +1.
  EXPECT_EQ(rows[1].id, "_Label_0000B06D+1");
  EXPECT_EQ(rows[1].original, "The harbour gate opens at dawn.");
  EXPECT_EQ(rows[2].id, "_Label_0000B0A1");
  EXPECT_EQ(rows[2].original, "Buy");
  std::set<std::string> ids;
  for (const StringRow& row : rows) {
    EXPECT_TRUE(ids.insert(row.id).second) << "id twice: " << row.id;
    EXPECT_EQ(row.translation, "") << row.id << ": a template's blocks are not translated";
    EXPECT_EQ(row.bytes, "") << row.id;
  }
  // A pre-filled script holds the originals, which are not translations.
  const std::vector<StringRow> filled = Rows(filled_);
  // The pre-filled script lacks one string at the end, so index i names the same string in both
  // lists. This has to be an ASSERT because the loop uses an index of `filled` on `rows`.
  ASSERT_EQ(filled.size(), rows.size() - 1) << "the filler past the region's end is left out";
  for (std::size_t i = 0; i < filled.size(); ++i) {
    EXPECT_EQ(filled[i].id, rows[i].id);
    EXPECT_EQ(filled[i].original, rows[i].original) << rows[i].id;
    EXPECT_EQ(filled[i].translation, "") << rows[i].id;
  }
}

TEST_F(DemoExchangeTest, ExportThenImportWithoutEditsGivesTheSameScript) {
  // The template writes each original as a comment above its block, which makes "; Buy" a usable
  // anchor. Its empty block is .TEXT followed by a blank line, and the typed text takes the place
  // of that blank line. The edit for "Sell" adds a note and leaves the block empty, so the round
  // trip below covers a translation and a note on its own.
  std::string translated =
      ReplaceAfter(template_, "; Buy\r\n", ".TEXT\r\n\r\n", ".TEXT\r\nKaufen\r\n");
  translated =
      ReplaceAfter(translated, "; Sell\r\n", ".TEXT\r\n", "; @note: keep it short\r\n.TEXT\r\n");
  // Three scripts with two separators give six round trips. The comparison is byte for byte, so
  // CRLF line ends, comments and empty blocks must all survive.
  for (const std::string& script : {template_, filled_, translated}) {
    for (const TableSeparator separator : {TableSeparator::kComma, TableSeparator::kTab}) {
      StringTableError error;
      const auto rows =
          ReadStringTable(WriteStringTable(Rows(script), separator), separator, error);
      ASSERT_TRUE(rows) << error.message;
      const ImportResult result = Import(script, *rows);
      EXPECT_EQ(result.script, script);
      // Only rows that change something count as taken, so an unedited export gives 0 and not the
      // number of its rows.
      EXPECT_EQ(result.taken, 0);
      EXPECT_TRUE(result.refused.empty());
    }
  }
}

TEST_F(DemoExchangeTest, ImportedTranslationsAreTheScriptTypedByHand) {
  std::vector<StringRow> rows = Rows(template_);
  RowOf(rows, "_Label_0000B0A1").translation = "Kaufen";
  // A row separates lines with a bare \n; the script written below has \r\n there, like the rest
  // of its lines.
  RowOf(rows, "_Label_0000B06D+1").translation = "Das Hafentor\noeffnet bei Tag.";
  RowOf(rows, "_Label_0000B0A5").notes = "Verkaufen passt nicht\nzweite Zeile";
  const ImportResult result = Import(template_, rows);
  // Two translations and one row with nothing but notes: a change of notes alone counts as taken
  // too.
  EXPECT_EQ(result.taken, 3);
  EXPECT_TRUE(result.refused.empty());

  std::string typed = ReplaceAfter(template_, "; Buy\r\n", ".TEXT\r\n\r\n", ".TEXT\r\nKaufen\r\n");
  typed = ReplaceAfter(typed, "; The harbour gate opens at dawn.\r\n", ".TEXT\r\n\r\n",
                       ".TEXT\r\nDas Hafentor\r\noeffnet bei Tag.\r\n");
  // Each line of a row's notes becomes a "; @note: " line of its own, placed between the
  // original's comment and .TEXT.
  typed = ReplaceAfter(typed, "; Sell\r\n", ".TEXT\r\n",
                       "; @note: Verkaufen passt nicht\r\n; @note: zweite Zeile\r\n.TEXT\r\n");
  EXPECT_EQ(result.script, typed);

  // And back: the rows now hold what was imported, and a second import
  // changes nothing.
  const std::vector<StringRow> again = Rows(result.script);
  // Row 2 is _Label_0000B0A1, whose block now holds "Kaufen"; in the untouched template this field
  // was empty.
  EXPECT_NE(again[2].bytes, "") << "a translated string counts its bytes";
  EXPECT_EQ(Import(result.script, again).script, result.script);

  // Notes emptied go; the string's other comments stay.
  RowOf(rows, "_Label_0000B0A5").notes = "";
  RowOf(rows, "_Label_0000B0A1").translation = "";
  const ImportResult cleared = Import(result.script, rows);
  EXPECT_EQ(cleared.script.find("@note"), std::string::npos);
  // With both note lines gone, the original's comment stands directly above .TEXT again, with no
  // blank line left between them.
  EXPECT_NE(cleared.script.find("; Sell\r\n.TEXT"), std::string::npos);
}

TEST_F(DemoExchangeTest, RowsThatCannotBeTakenAreNamedAndChangeNothing) {
  struct Case {
    const char* name;
    std::string id;
    std::string original;  // empty: the string's own
    std::string translation;
    const char* reason;  // the start of the refusal's reason
  };
  // The directive and label cases hold lines that would be read as script and not as text:
  // "Kaufen\n.ENDT", written as it is, would close the block after its first line. Each case
  // breaks one rule, so the reason expected belongs to that rule.
  const std::vector<Case> cases = {
      {"UnknownId", "_Label_0000FFFF", "x", "Kaufen", "no string of the script has this id"},
      {"OriginalChanged", "_Label_0000B0A1", "Buy!", "Kaufen", "its original text is not"},
      {"DirectiveLine", "_Label_0000B0A1", "", "Kaufen\n.ENDT",
       "its translation holds a line beginning"},
      {"LabelLine", "_Label_0000B0A1", "", "_label_x", "its translation holds a line beginning"},
      {"LeadingBlank", "_Label_0000B0A1", "", " Kaufen", "its translation holds blanks"},
      {"EmptyLine", "_Label_0000B0A1", "", "Kau\n\nfen", "its translation holds an empty line"},
  };
  for (const Case& c : cases) {
    std::vector<StringRow> rows = Rows(template_);
    // The unknown id has no row to start from, and RowOf would fail the test on it, so that case
    // borrows the row of "Buy" and then changes its id.
    StringRow row = RowOf(rows, c.id == "_Label_0000FFFF" ? "_Label_0000B0A1" : c.id);
    row.id = c.id;
    if (!c.original.empty()) row.original = c.original;
    row.translation = c.translation;
    // An arbitrary number, unlike anything the import could work out from a list of one row;
    // finding it in the refusal shows that it was carried over from the row.
    row.where = 7;
    const ImportResult result = Import(template_, {row});
    EXPECT_EQ(result.script, template_) << c.name;
    ASSERT_EQ(result.refused.size(), 1u) << c.name;
    EXPECT_EQ(result.refused[0].where, 7) << c.name;
    EXPECT_EQ(result.refused[0].id, c.id) << c.name;
    // Only the start is compared, which leaves the rest of the message free to name details such
    // as the offending line.
    EXPECT_TRUE(result.refused[0].reason.starts_with(c.reason))
        << c.name << ": " << result.refused[0].reason;
  }
}

TEST_F(DemoExchangeTest, ARowGivenTwiceIsTakenOnceAndAFuzzyRowNever) {
  std::vector<StringRow> rows = Rows(template_);
  StringRow first = RowOf(rows, "_Label_0000B0A1");
  first.translation = "Kaufen";
  first.where = 2;
  // A copy, so both rows have the same id and the same valid original; the repeated id is the only
  // ground for refusing the second.
  StringRow second = first;
  second.translation = "Erwerben";
  second.where = 9;
  StringRow fuzzy = RowOf(rows, "_Label_0000B0A5");
  fuzzy.translation = "Verkaufen";
  fuzzy.fuzzy = true;
  const ImportResult result = Import(template_, {first, second, fuzzy});
  EXPECT_EQ(result.taken, 1);
  // A fuzzy row is counted apart and is not among the refused, which is why `refused` holds just
  // the row from position 9.
  EXPECT_EQ(result.fuzzy, 1);
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_EQ(result.refused[0].where, 9);
  EXPECT_NE(result.script.find("Kaufen"), std::string::npos);
  EXPECT_EQ(result.script.find("Erwerben"), std::string::npos);
  EXPECT_EQ(result.script.find("Verkaufen"), std::string::npos);
  EXPECT_EQ(ImportSummary(result), "Imported: 1 string, 0 unchanged, 1 refused, 1 fuzzy not taken");
}

TEST(ScriptStringsTest, IdsCountBlocksAfterTheirLabelAndMarksAreRead) {
  const CharTable table = test::MakeTable({"41=A", "42=B"});
  const EncodeIndex index(table);
  const std::string script =
      ".TEXT\nA\n.ENDT\n"
      ".POINTER _Label_1\n"
      "_Label_1:\n; @done\n; @note: one\n.TEXT\nAB\n.ENDT\n"
      "; @note: two\n.TEXT\nB\n.ENDT\n"
      "_Label_2:\n.TEXT\n.ENDT\n"
      ".TEXT\nA\n";
  // No image is given, so everything checked below comes from the script's text and the table
  // alone.
  const std::vector<ScriptString> strings = ReadScriptStrings({}, index, script);
  ASSERT_EQ(strings.size(), 5u);
  // A block before any label counts from an empty name, hence "+0". _Label_1 is the target of a
  // .POINTER, so its first block bears the plain label; nothing points at _Label_2, so its first
  // block is "+0" and the next "+1".
  const std::vector<std::string> ids = {"+0", "_Label_1", "_Label_1+1", "_Label_2+0", "_Label_2+1"};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(strings[i].id, ids[i]) << i;
  EXPECT_TRUE(strings[1].done);
  EXPECT_EQ(strings[1].notes, std::vector<std::string>{"one"});
  EXPECT_EQ(strings[1].codes, (Bytes{0x41, 0x42}));
  // Marks belong to the block directly below them: the @done above the first block of _Label_1
  // does not reach the second.
  EXPECT_FALSE(strings[2].done);
  EXPECT_EQ(strings[2].notes, std::vector<std::string>{"two"});
  EXPECT_TRUE(strings[3].notes.empty());
  EXPECT_EQ(strings[4].endLine, 0) << "the file ends inside the last block";
  EXPECT_EQ(strings[1].textLine, 8);
  EXPECT_EQ(strings[1].endLine, 10);
}

TEST(StringTableTest, FieldsSpreadsheetsWriteReadBack) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::vector<std::string>> rows;  // id, original, translation
  };
  // In QuotedComma the outer quotes enclose the field and each doubled quote inside stands for
  // one, so """q""" reads as "q" with its quotes. A CRLF inside a quoted field reads as \n. A
  // record with nothing but empty fields is skipped like a blank line, and the last record needs
  // no line end.
  const std::vector<Case> cases = {
      {"Plain", "id,original,translation\r\na,b,c\r\n", {{"a", "b", "c"}}},
      {"ByteOrderMarkAndLf", "\xEF\xBB\xBFid,original,translation\na,b,c\n", {{"a", "b", "c"}}},
      {"QuotedComma",
       "id,original,translation\r\na,\"x, y\",\"\"\"q\"\"\"\r\n",
       {{"a", "x, y", "\"q\""}}},
      {"LineBreakInsideAField",
       "id,original,translation\r\na,b,\"one\r\ntwo\"\r\n",
       {{"a", "b", "one\ntwo"}}},
      {"ColumnsInAnyOrderAndExtra",
       "translation,mine,id,original\r\nc,zz,a,b\r\n",
       {{"a", "b", "c"}}},
      {"EmptyRecordsSkipped", "id,original,translation\r\n\r\n,,\r\na,b,c", {{"a", "b", "c"}}},
      {"ShortRecord", "id,original,translation\r\na,b\r\n", {{"a", "b", ""}}},
  };
  for (const Case& c : cases) {
    StringTableError error;
    const auto rows = ReadStringTable(c.file, TableSeparator::kComma, error);
    ASSERT_TRUE(rows) << c.name << ": " << error.message;
    ASSERT_EQ(rows->size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ((*rows)[i].id, c.rows[i][0]) << c.name;
      EXPECT_EQ((*rows)[i].original, c.rows[i][1]) << c.name;
      EXPECT_EQ((*rows)[i].translation, c.rows[i][2]) << c.name;
    }
  }
  // Written and read back, whatever a field holds.
  std::vector<StringRow> written = {{"x", "a,b", "\"c\"\nd", "4", "", "", "n\tm", true, false, 2},
                                    {"y", "", "\r", "", "", "", "", true, false, 3}};
  // The fields hold a comma, quotes, a line break, a tab and a lone carriage return, so whichever
  // separator is used, one field contains it and has to be quoted.
  for (const TableSeparator separator : {TableSeparator::kComma, TableSeparator::kTab}) {
    StringTableError error;
    auto read = ReadStringTable(WriteStringTable(written, separator), separator, error);
    ASSERT_TRUE(read) << error.message;
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].original, "a,b");
    EXPECT_EQ((*read)[0].translation, "\"c\"\nd");
    EXPECT_EQ((*read)[0].notes, "n\tm");
    EXPECT_EQ((*read)[0].where, 2);
    EXPECT_EQ((*read)[1].translation, "\r");
    // The header is record 1, "x" record 2 and "y" record 3. The line break inside the translation
    // of "x" puts "y" on the fourth line of the file, but its number stays 3.
    EXPECT_EQ((*read)[1].where, 3) << "rows count records, not lines";
  }
}

TEST(StringTableTest, BrokenFilesAreRefusedWithTheirRow) {
  struct Case {
    const char* name;
    std::string file;
    std::int64_t row;
    const char* message;
  };
  // Records count from 1 with the header as the first. The unclosed quote is reported at record 2,
  // where it opens, although the text runs on for another line. Text that is not UTF-8 gives 0, no
  // row at all, even though the bad byte lies in the second record.
  const std::vector<Case> cases = {
      {"Unclosed", "id,original,translation\r\na,\"b\r\nc,d\r\n", 2,
       "a quoted field is never closed"},
      {"NoTranslationColumn", "id,original\r\na,b\r\n", 1,
       "its header row has no column \"translation\""},
      {"Empty", "", 1, "it has no header row"},
      {"NotUtf8", "id,original,translation\r\na,\xFF,c\r\n", 0, "it is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    StringTableError error;
    EXPECT_FALSE(ReadStringTable(c.file, TableSeparator::kComma, error)) << c.name;
    EXPECT_EQ(error.row, c.row) << c.name;
    EXPECT_EQ(error.message, c.message) << c.name;
  }
}

TEST(StringExchangeLatin1Test, ALatin1ScriptExportsUtf8AndRefusesWhatOneByteCannotWrite) {
  const CharTable table = test::MakeTable({"41=A", "E4=\xE4"});
  const EncodeIndex index(table);
  // The literal is split after \xE4 because a hex escape takes in every hex digit that follows,
  // and the "A" would become part of it. The expected UTF-8 below is split for the same reason.
  const std::string script =
      ".TEXT\n\xE4"
      "A\n.ENDT\n.TEXT\nA\n.ENDT\n";
  const std::vector<ScriptString> strings = ReadScriptStrings({}, index, script);
  // The last argument says that the script is not UTF-8: its single byte E4 is U+00E4 and must
  // leave as the two bytes C3 A4.
  std::vector<StringRow> rows = RowsOfStrings(strings, table, index, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].translation,
            "\xC3\xA4"
            "A");
  rows[0].translation = "A\xC3\xA4";     // U+00E4: one byte
  rows[1].translation = "\xE2\x80\x93";  // U+2013: none
  const ImportResult result = ImportRows(script, strings, rows, table, index, false);
  // Rows are judged one by one: the first is written back as the single byte E4, while the refused
  // second leaves its block with the old "A".
  EXPECT_EQ(result.script, ".TEXT\nA\xE4\n.ENDT\n.TEXT\nA\n.ENDT\n");
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_EQ(result.refused[0].id, "+1");
}

TEST(ExchangeFormatTest, TheExtensionNamesTheFormatInAnyCase) {
  const struct {
    const char* path;
    std::optional<ExchangeFormat> format;
  } cases[] = {
      {"strings.csv", ExchangeFormat::kCsv},
      {"dir/Strings.TSV", ExchangeFormat::kTsv},
      {"/tmp/game.po", ExchangeFormat::kPo},
      {"a.b.Po", ExchangeFormat::kPo},
      {"strings.txt", std::nullopt},
      {"strings", std::nullopt},
      {"my.csv/strings", std::nullopt},
      {"strings.csvx", std::nullopt},
      {"strings.", std::nullopt},
  };
  // Only what follows the last dot of the file's own name counts, compared whole and without
  // regard to case. The dot in "my.csv/strings" belongs to the directory, "csvx" is not "csv", and
  // a name ending in a dot has an empty extension.
  for (const auto& c : cases) EXPECT_EQ(ExchangeFormatOf(c.path), c.format) << c.path;
}

}  // namespace
}  // namespace h4
