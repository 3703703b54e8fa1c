// Export and import of strings as the window, the page and the companion
// run them: bytes and names in, the file's or the script's bytes and a
// report out, each line worded for the Log and for the companion.

#include "app/strings_exchange_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

class StringsExchangeCommandsTest : public testing::Test {
 protected:
  StringsExchangeCommandsTest()
      : rom_(LoadedRomImage(test::SampleBankImage(), "/game.nes")),
        table_(test::SampleBankTable()),
        index_(table_),
        work_{rom_, table_, index_, false},
        script_(test::SampleBankTemplateWithTable()) {}

  RomImage rom_;
  CharTable table_;
  EncodeIndex index_;
  ExchangeWork work_;
  std::string script_;
};

std::vector<ExchangeNote> NotesOf(const std::vector<ExchangeLine>& report) {
  std::vector<ExchangeNote> notes;
  for (const ExchangeLine& line : report) notes.push_back(line.note);
  return notes;
}

// Exported and imported without edits, a script comes back byte for byte,
// through CSV and TSV alike; the strings of several scripts follow each
// other in one file.
TEST_F(StringsExchangeCommandsTest, ExportThenImportGivesTheSameScript) {
  // One string a block.
  std::size_t blocks = 0;
  for (std::size_t at = script_.find(".TEXT\r\n"); at != std::string::npos;
       at = script_.find(".TEXT\r\n", at + 1))
    ++blocks;
  const std::string count = std::to_string(blocks);
  for (const char* name : {"strings.csv", "strings.TSV"}) {
    SCOPED_TRACE(name);
    const StringsExport made = ExportStrings(work_, {script_}, name, "game", {});
    ASSERT_TRUE(made.bytes.has_value());
    EXPECT_TRUE(made.report.empty());
    EXPECT_EQ(made.count, blocks);
    EXPECT_EQ(ExchangeLogLines(ExportedLine(made, name)),
              std::vector<std::string>{"Exported: " + count + " strings to '" + std::string(name) +
                                       "'."});
    const StringsImport back = ImportStrings(work_, script_, name, *made.bytes, {});
    EXPECT_EQ(back.script, script_);
    EXPECT_EQ(back.refused, 0u);
    ASSERT_EQ(NotesOf(back.report), std::vector<ExchangeNote>{ExchangeNote::kImported});
    EXPECT_EQ(ExchangeLogLines(back.report.back()),
              std::vector<std::string>{"Imported: 0 strings, " + count + " unchanged, 0 refused."});
  }
  const StringsExport twice = ExportStrings(work_, {script_, script_}, "two.csv", "game", {});
  EXPECT_EQ(twice.count, 2 * blocks);
}

// A row is filled in or named and not taken; each refusal comes before the
// summary, worded for the Log and for the companion.
TEST_F(StringsExchangeCommandsTest, ImportFillsRowsAndNamesEachRowNotTaken) {
  const StringsExport made = ExportStrings(work_, {script_}, "rows.csv", "game", {});
  ASSERT_TRUE(made.bytes.has_value());
  const std::string header = std::string(kStringTableHeader) + "\r\n";
  const std::string first =
      made.bytes->substr(header.size(), made.bytes->find(',', header.size()) - header.size());
  const std::string rows = header + first + ",AB[$40],BA,,\r\n" + "_Nowhere,B,A,,\r\n";
  const StringsImport imported = ImportStrings(work_, script_, "rows.csv", rows, {});
  ASSERT_TRUE(imported.script.has_value());
  EXPECT_NE(*imported.script, script_);
  EXPECT_NE(imported.script->find(".TEXT\r\nBA\r\n.ENDT"), std::string::npos) << *imported.script;
  EXPECT_EQ(imported.refused, 1u);
  ASSERT_EQ(NotesOf(imported.report),
            (std::vector<ExchangeNote>{ExchangeNote::kRefused, ExchangeNote::kImported}));
  EXPECT_EQ(imported.report[0].row, 3);
  EXPECT_EQ(imported.report[0].id, "_Nowhere");
  EXPECT_EQ(ExchangeLogLines(imported.report[0]),
            std::vector<std::string>{
                "Warning: 'rows.csv' row 3, _Nowhere: not taken: no string of the script has "
                "this id."});
  EXPECT_EQ(ExchangeCompanionLine(imported.report[0]),
            "rows.csv:3: refused: _Nowhere: no string of the script has this id");
  EXPECT_EQ(ExchangeCompanionLine(imported.report[1]),
            "Imported: 1 string, 0 unchanged, 1 refused");
}

// What keeps a file from being made or read: nothing is made, nothing
// taken, and the report says why in the frontends' words.
TEST_F(StringsExchangeCommandsTest, FilesThatCannotBeMadeOrReadAreSaid) {
  const StringsExport notStrings = ExportStrings(work_, {script_}, "strings.txt", "game", {});
  EXPECT_FALSE(notStrings.bytes.has_value());
  ASSERT_EQ(notStrings.report.size(), 1u);
  EXPECT_EQ(ExchangeLogLines(notStrings.report[0]),
            std::vector<std::string>{"Error: 'strings.txt' is not a .csv, .tsv or .po file."});

  const PoCodec failing{[](const std::vector<StringRow>&, const std::string&, std::string& error) {
                          error = "the library said no";
                          return std::optional<std::string>();
                        },
                        [](std::string_view, std::string& error) {
                          error = "line 2: end of file";
                          return std::optional<std::vector<StringRow>>();
                        }};
  const StringsExport po = ExportStrings(work_, {script_}, "strings.po", "game", failing);
  EXPECT_FALSE(po.bytes.has_value());
  ASSERT_EQ(po.report.size(), 1u);
  EXPECT_EQ(ExchangeLogLines(po.report[0]),
            std::vector<std::string>{"Error: Could not make the PO file: the library said no."});
  EXPECT_EQ(ExchangeCompanionLine(po.report[0]),
            "h4text-cli: could not make the PO file: the library said no.");

  struct Case {
    const char* name;
    std::string bytes;
    ExchangeNote note;
    std::string logLine;
    std::string companionLine;
  };
  const Case cases[] = {
      {"rows.csv", "id,original\r\n", ExchangeNote::kTableNotRead,
       "Error: 'rows.csv' row 1: its header row has no column \"translation\".",
       "rows.csv:1: error: its header row has no column \"translation\""},
      {"rows.po", "msgid \"x", ExchangeNote::kPoNotRead,
       "Error: Could not read the PO file 'rows.po': line 2: end of file.",
       "h4text-cli: could not read the PO file rows.po: line 2: end of file."},
      {"rows.txt", "", ExchangeNote::kNotAStringsFile,
       "Error: 'rows.txt' is not a .csv, .tsv or .po file.", "FILE must end in .csv, .tsv or .po"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StringsImport imported = ImportStrings(work_, script_, c.name, c.bytes, failing);
    EXPECT_FALSE(imported.script.has_value());
    ASSERT_EQ(imported.report.size(), 1u);
    EXPECT_EQ(imported.report[0].note, c.note);
    EXPECT_EQ(ExchangeLogLines(imported.report[0]), std::vector<std::string>{c.logLine});
    EXPECT_EQ(ExchangeCompanionLine(imported.report[0]), c.companionLine);
  }
}

// A strings file that is not there: the PO library's words for a PO file,
// the reason of the failed open for a table.
TEST(StringsFileTest, AFileThatCannotBeReadIsSaidByItsKind) {
  const test::TempDir dir;
  std::vector<ExchangeLine> report;
  EXPECT_FALSE(ReadStringsFile(dir.File("gone.po"), "gone.po", report).has_value());
  EXPECT_FALSE(ReadStringsFile(dir.File("gone.csv"), "gone.csv", report).has_value());
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(ExchangeLogLines(report[0]),
            std::vector<std::string>{
                "Error: Could not read the PO file 'gone.po': it is not a file that can be read."});
  const std::vector<std::string> csv = ExchangeLogLines(report[1]);
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[0], "Error: Could not open the strings file 'gone.csv'.");
  EXPECT_NE(csv[1].find("No such file or directory"), std::string::npos) << csv[1];
  test::WriteFileText(dir.File("here.csv"), "id,original,translation\r\n");
  EXPECT_EQ(ReadStringsFile(dir.File("here.csv"), "here.csv", report),
            std::optional<std::string>("id,original,translation\r\n"));
  EXPECT_EQ(report.size(), 2u);
}

// The session's work: an image and a table are needed, and the scripts are
// read in the view's encoding.
TEST(ExchangeWorkTest, NeedsAnImageAndATable) {
  Session session;
  std::vector<ExchangeLine> report;
  EXPECT_FALSE(ExchangeWorkOf(session, report).has_value());
  session.RomImage = LoadedRomImage(test::SampleBankImage(), "/game.nes");
  EXPECT_FALSE(ExchangeWorkOf(session, report).has_value());
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(ExchangeLogLines(report[0]), std::vector<std::string>{"Error: No ROM file loaded!"});
  EXPECT_EQ(ExchangeLogLines(report[1]), std::vector<std::string>{"Error: No TABLE file loaded!"});
  session.CharTable = test::SampleBankTable();
  session.CharTable.TablePath = "/game.tbl";
  session.ViewEncoding = TextEncoding::kUtf8;
  const std::optional<ExchangeWork> work = ExchangeWorkOf(session, report);
  ASSERT_TRUE(work.has_value());
  EXPECT_TRUE(work->scriptsAreUtf8);
  EXPECT_EQ(report.size(), 2u);
}

}  // namespace
}  // namespace h4
