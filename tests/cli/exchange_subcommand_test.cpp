// h4text-cli export and import: the demo kit's strings through CSV, TSV and
// PO files, edited with tools written apart from the program (Python's csv
// module and polib, gettext's msgmerge and msgattrib), and back into the
// script: the result inserts exactly as the same translations typed in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "translation/po_header.h"

namespace h4 {
namespace {

using test::CliResult;

// Debian's Python, which has polib (python3-polib); another python3 on the
// PATH may not.
constexpr const char* kPython = "/usr/bin/python3";

class ExchangeSubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    const CliResult made = test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path());
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    table_ = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
    const CliResult decoded = Run({"decode", "demo.nes", table_, "-o", "script.txt"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    script_ = test::ReadFileString(dir_.File("script.txt"));
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  // Runs a tool; a tool that is not installed fails the test, since the
  // test command installs them.
  CliResult Tool(const std::string& program, const std::vector<std::string>& args) {
    CliResult result = test::RunProgram(dir_, program, args, dir_.path());
    EXPECT_TRUE(result.started) << program << " is not installed";
    EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err;
    return result;
  }
  // The image that inserting `script` into the demo cartridge gives.
  std::string Inserted(const std::string& script) {
    test::WriteFileText(dir_.File("inserted.txt"), script);
    const CliResult inserted =
        Run({"insert", "demo.nes", table_, "inserted.txt", "-o", "inserted.nes"});
    EXPECT_EQ(inserted.exitCode, 0) << inserted.err;
    return test::ReadFileString(dir_.File("inserted.nes"));
  }
  // The script with the translations typed into its blocks by hand: each
  // pair is a string's original (its comment line) and its block's lines.
  std::string Typed(const std::vector<std::pair<std::string, std::string>>& translations) {
    std::string script = script_;
    for (const auto& [original, lines] : translations) {
      const std::size_t comment = script.find("; " + original + "\r\n");
      EXPECT_NE(comment, std::string::npos) << original;
      const std::string empty = ".TEXT\r\n\r\n.ENDT";
      const std::size_t block = script.find(empty, comment);
      script.replace(block, empty.size(), ".TEXT\r\n" + lines + "\r\n.ENDT");
    }
    return script;
  }

  test::TempDir dir_;
  std::string table_;
  std::string script_;
};

TEST_F(ExchangeSubcommandTest, ExportThenImportWithoutEditsGivesTheScriptByteForByte) {
  for (const std::string file : {"strings.csv", "strings.tsv", "strings.po"}) {
    SCOPED_TRACE(file);
    const CliResult exported = Run({"export", "demo.nes", table_, "script.txt", "-o", file});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const CliResult imported =
        Run({"import", "demo.nes", table_, "script.txt", file, "-o", "again.txt"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(test::ReadFileString(dir_.File("again.txt")), script_);
  }
  // The PO file passes gettext's own check.
  Tool("msgfmt", {"--check", "-o", "/dev/null", "strings.po"});
}

// The PO file's header, as polib reads it, is the core's (PoHeader, which
// the page's PO files have too) of the cartridge's name, dated when the
// export ran in the local time zone.
TEST_F(ExchangeSubcommandTest, ThePoHeaderIsTheCoresDatedInTheLocalZone) {
  const test::ScopedTimeZone zone("<+0530>-5:30");
  const std::int64_t before = std::time(nullptr);
  ASSERT_EQ(Run({"export", "demo.nes", table_, "script.txt", "-o", "strings.po"}).exitCode, 0);
  const std::int64_t after = std::time(nullptr);
  const CliResult header = Tool(kPython, {"-c", R"(
import polib
for name, value in polib.pofile('strings.po').ordered_metadata():
    print(name + ': ' + value)
)"});
  const std::string atStart = PoHeaderText(PoHeader("demo", before));
  EXPECT_TRUE(header.out == atStart || header.out == PoHeaderText(PoHeader("demo", after)))
      << header.out << "is not\n"
      << atStart;
  EXPECT_NE(header.out.find("+0530\n"), std::string::npos) << header.out;
}

TEST_F(ExchangeSubcommandTest, SpreadsheetEditsInsertAsTheSameTranslationsTyped) {
  ASSERT_EQ(Run({"export", "demo.nes", table_, "script.txt", "-o", "strings.csv"}).exitCode, 0);
  // A spreadsheet's round: Python's csv module reads the file, fills three
  // translations (one of two lines, with a comma and quotes) and a note,
  // and writes it back as spreadsheets do: a byte-order mark, CR LF.
  Tool(kPython, {"-c", R"(
import csv
with open('strings.csv', encoding='utf-8', newline='') as f:
    rows = list(csv.DictReader(f))
edits = {'Buy': 'Kaufen', 'Sell': 'Verkaufen', 'The harbour gate opens at dawn.':
         'Das Tor, "am Hafen",\noeffnet bei Tag.'}
for row in rows:
    if row['original'] in edits:
        row['translation'] = edits[row['original']]
    if row['original'] == 'Buy':
        row['notes'] = 'kurz halten'
with open('edited.csv', 'w', encoding='utf-8-sig', newline='') as f:
    writer = csv.DictWriter(f, fieldnames=rows[0].keys(), lineterminator='\r\n')
    writer.writeheader()
    writer.writerows(rows)
)"});
  const CliResult imported =
      Run({"import", "demo.nes", table_, "script.txt", "edited.csv", "-o", "translated.txt"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(imported.err.find("Imported: 3 strings, 27 unchanged, 0 refused"), std::string::npos)
      << imported.err;
  const std::string translated = test::ReadFileString(dir_.File("translated.txt"));
  EXPECT_NE(translated.find("; @note: kurz halten\r\n.TEXT\r\nKaufen\r\n.ENDT"), std::string::npos);
  const std::string typed =
      Typed({{"Buy", "Kaufen"},
             {"Sell", "Verkaufen"},
             {"The harbour gate opens at dawn.", "Das Tor, \"am Hafen\",\r\noeffnet bei Tag."}});
  EXPECT_EQ(Inserted(translated), Inserted(typed));
}

TEST_F(ExchangeSubcommandTest, TranslationPlatformEditsInsertAsTheSameTranslationsTyped) {
  ASSERT_EQ(Run({"export", "demo.nes", table_, "script.txt", "-o", "strings.po"}).exitCode, 0);
  // A platform's round: polib fills two entries and marks a third fuzzy;
  // msgmerge merges the file with the exported one as the template, and
  // msgattrib keeps what is translated.
  Tool(kPython, {"-c", R"(
import polib
po = polib.pofile('strings.po')
for entry in po:
    if entry.msgid == 'Buy':
        entry.msgstr = 'Kaufen'
    if entry.msgid == 'Leave':
        entry.msgstr = 'Gehen'
    if entry.msgid == 'Sell':
        entry.msgstr = 'Verkaufen'
        entry.flags.append('fuzzy')
po.save('edited.po')
)"});
  Tool("msgmerge", {"--quiet", "-o", "merged.po", "edited.po", "strings.po"});
  Tool("msgattrib", {"--translated", "-o", "platform.po", "merged.po"});
  const CliResult imported =
      Run({"import", "demo.nes", table_, "script.txt", "platform.po", "-o", "translated.txt"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(imported.err.find("Imported: 2 strings, 0 unchanged, 0 refused, 1 fuzzy not taken"),
            std::string::npos)
      << imported.err;
  EXPECT_EQ(Inserted(test::ReadFileString(dir_.File("translated.txt"))),
            Inserted(Typed({{"Buy", "Kaufen"}, {"Leave", "Gehen"}})));
}

TEST_F(ExchangeSubcommandTest, RowsNotTakenAreNamedAndTheRestIsWritten) {
  test::WriteFileText(dir_.File("rows.csv"),
                      "id,original,translation\r\n"
                      "_Label_0000B0A1,Buy,Kaufen\r\n"
                      "_Label_0000FFFF,Buy,Kaufen\r\n"
                      "_Label_0000B0A5,Sold,Verkauft\r\n");
  const CliResult imported =
      Run({"import", "demo.nes", table_, "script.txt", "rows.csv", "-o", "translated.txt"});
  EXPECT_EQ(imported.exitCode, 1);
  EXPECT_NE(imported.err.find(
                "rows.csv:3: refused: _Label_0000FFFF: no string of the script has this id\n"),
            std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("rows.csv:4: refused: _Label_0000B0A5: its original text is not"),
            std::string::npos)
      << imported.err;
  EXPECT_EQ(Inserted(test::ReadFileString(dir_.File("translated.txt"))),
            Inserted(Typed({{"Buy", "Kaufen"}})));
}

// A project stands for its original, table and script: export and import
// of the project give what ROM TABLE SCRIPT give.
TEST_F(ExchangeSubcommandTest, AProjectStandsForItsOriginalTableAndScript) {
  test::WriteFileText(
      dir_.File("demo.h4project"),
      "base = demo.nes\ntable = " + table_ + "\nscript = script.txt\noutput = demo-de.nes\n");
  ASSERT_EQ(Run({"export", "demo.nes", table_, "script.txt", "-o", "plain.csv"}).exitCode, 0);
  const CliResult exported = Run({"export", "demo.h4project", "-o", "project.csv"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::string rows = test::ReadFileString(dir_.File("project.csv"));
  EXPECT_EQ(rows, test::ReadFileString(dir_.File("plain.csv")));

  std::string edited = rows;
  edited.replace(edited.find("_Label_0000B0A1,Buy,,"), 21, "_Label_0000B0A1,Buy,Kaufen,");
  test::WriteFileText(dir_.File("edited.csv"), edited);
  const CliResult imported =
      Run({"import", "demo.h4project", "edited.csv", "-o", "translated.txt"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Inserted(test::ReadFileString(dir_.File("translated.txt"))),
            Inserted(Typed({{"Buy", "Kaufen"}})));
  EXPECT_EQ(Run({"import", "demo.h4project", "-o", "x.txt"}).err.substr(0, 31),
            "h4text-cli import: missing FILE");
}

// A glossary's findings are warnings of the insertion's report: a dry run
// and a build list them.
TEST_F(ExchangeSubcommandTest, GlossaryWarningsInDryRunsAndBuilds) {
  test::WriteFileText(dir_.File("terms.csv"),
                      "term,translation,note\r\nharbour,Hafen,the town's\r\nBuy,Kaufen,\r\n");
  std::string script = Typed({{"Buy", "Kaufen"}, {"The harbour gate opens at dawn.", "Das Tor"}});
  test::WriteFileText(dir_.File("translated.txt"), script);
  const std::size_t line =
      static_cast<std::size_t>(std::count(
          script.begin(),
          script.begin() + static_cast<std::ptrdiff_t>(script.find("; The harbour gate")), '\n')) +
      2;
  const std::string warning = "translated.txt:" + std::to_string(line) +
                              ":1: warning: the glossary gives 'harbour' as 'Hafen', which the "
                              "translation lacks (the town's)\n";
  const CliResult dry =
      Run({"insert", "demo.nes", table_, "translated.txt", "--dry-run", "--glossary", "terms.csv"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.err.find(warning), std::string::npos) << dry.err;
  EXPECT_EQ(dry.err.find("'Buy'"), std::string::npos) << "Kaufen holds Buy's translation";
  const CliResult plain = Run({"insert", "demo.nes", table_, "translated.txt", "--dry-run"});
  EXPECT_EQ(plain.err.find("glossary"), std::string::npos) << plain.err;

  test::WriteFileText(
      dir_.File("demo.h4project"),
      "base = demo.nes\ntable = " + table_ +
          "\nscript = translated.txt\noutput = demo-de.nes\nglossary = terms.csv\n");
  const CliResult build = Run({"build", "demo.h4project", "--dry-run"});
  EXPECT_EQ(build.exitCode, 0) << build.err;
  EXPECT_NE(build.err.find(warning.substr(warning.find(':'))), std::string::npos) << build.err;
}

TEST_F(ExchangeSubcommandTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"export", "demo.nes", "{table}", "script.txt", "-o", "strings.txt"},
       "h4text-cli export: FILE must end in .csv, .tsv or .po\n"},
      {{"export", "demo.nes", "{table}", "script.txt"}, "h4text-cli export: missing -o FILE\n"},
      {{"export", "demo.nes", "{table}", "script.po", "-o", "script.po"},
       "h4text-cli export: FILE must not be the ROM, the TABLE or a SCRIPT\n"},
      {{"import", "demo.nes", "{table}", "script.txt", "-o", "x.txt"},
       "h4text-cli import: missing FILE\n"},
      {{"import", "demo.nes", "{table}", "script.txt", "rows.csv", "-o", "demo.nes"},
       "h4text-cli import: NEWSCRIPT must not be the ROM, the TABLE or FILE\n"},
  };
  test::WriteFileText(dir_.File("script.po"), script_);
  test::WriteFileText(dir_.File("rows.csv"), "id,original,translation\r\n");
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) arg = test::Substitute(arg, "{table}", table_);
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
  }
  EXPECT_EQ(test::ReadFileString(dir_.File("script.po")), script_) << "an input was written";
}

}  // namespace
}  // namespace h4
