// h4text-cli progress, and the Translated line of the dry run's room report,
// on the demo kit's cartridge and the progress cases every frontend shares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/progress_cases.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;

// Checks the translation counts that h4text-cli prints, against a demo cartridge built anew for
// each test. WriteCase decodes that cartridge, applies a case's edits to the result and saves it
// as a script, which the tests then pass to progress and, for the shared cases, to insert
// --dry-run. Both commands must give the same figures. The tests also cover totals over several
// scripts, the --list output, and the exit codes for wrong command lines and unreadable files.
class ProgressSubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    const CliResult made = test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path());
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    table_ = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  // The case's script, written to `name`.
  void WriteCase(const test::ProgressCase& c, const std::string& name) {
    std::vector<std::string> args = {"decode", "demo.nes", table_};
    // "filled" starts from a script with the original text in its blocks; any other value starts
    // from the plain template that decode gives.
    if (c.start == "filled") args.push_back("--filled");
    const CliResult decoded = Run(args);
    // A failure here returns from WriteCase only, not from the test that called it; that test goes
    // on without the script.
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    test::WriteFileText(dir_.File(name), test::ApplyProgressCase(c, decoded.out));
  }

  test::TempDir dir_;
  std::string table_;
};

TEST_F(ProgressSubcommandTest, CountsEachSharedCaseAsTheDryRunDoes) {
  for (const test::ProgressCase& c : test::ReadProgressCases()) {
    SCOPED_TRACE(c.name);
    WriteCase(c, "script.txt");
    const std::string line = "Translated: " + std::to_string(c.translated) + " of " +
                             std::to_string(c.strings) + " strings\n";
    const CliResult progress = Run({"progress", "demo.nes", table_, "script.txt"});
    EXPECT_EQ(progress.exitCode, 0) << progress.err;
    EXPECT_EQ(progress.out, line);
    const CliResult dryRun = Run({"insert", "demo.nes", table_, "script.txt", "--dry-run"});
    // The dry run indents the line by two spaces within its report, whereas progress prints it
    // alone, so here it is searched for and above it is compared whole.
    EXPECT_NE(dryRun.out.find("\n  " + line), std::string::npos) << dryRun.out;
  }
}

// Several scripts: a line each, then the total; --list names each string
// not yet translated by its block's line.
TEST_F(ProgressSubcommandTest, SeveralScriptsAndTheirStringsNotYetTranslated) {
  test::ProgressCase partly;
  partly.start = "filled";
  partly.edits = {{"Buy", "Kaufen"}, {"Sell", "Verkaufen"}};
  WriteCase(partly, "one.txt");
  test::ProgressCase empty;
  WriteCase(empty, "two.txt");
  const CliResult both = Run({"progress", "demo.nes", table_, "one.txt", "two.txt"});
  EXPECT_EQ(both.exitCode, 0);
  // The last line adds up both columns: 2 + 0 translated of 28 + 29 = 57 strings.
  EXPECT_EQ(both.out,
            "one.txt: Translated: 2 of 28 strings\n"
            "two.txt: Translated: 0 of 29 strings\n"
            "Translated: 2 of 57 strings\n");

  const CliResult listed = Run({"progress", "--list", "demo.nes", table_, "one.txt"});
  EXPECT_EQ(listed.exitCode, 0);
  // The numbers are lines of one.txt. Buy and Sell were replaced above, so neither may be among
  // the first three entries.
  EXPECT_TRUE(
      listed.out.starts_with("one.txt:30: not translated: Welcome to Halcyra, [Hero].\n"
                             "one.txt:37: not translated: The harbour gate opens at dawn.\n"
                             "one.txt:73: not translated: Leave\n"))
      << listed.out;
  EXPECT_TRUE(listed.out.ends_with("Translated: 2 of 28 strings\n"));
  const CliResult template_ = Run({"progress", "--list", "demo.nes", table_, "two.txt"});
  // A fresh template's blocks are empty: each names its original's text.
  EXPECT_TRUE(
      template_.out.starts_with("two.txt:30: not translated: Welcome to Halcyra, [Hero].\n"
                                "two.txt:37: not translated: The harbour gate opens at dawn.\n"))
      << template_.out;
}

TEST_F(ProgressSubcommandTest, WrongCommandLinesAndFilesThatCannotBeRead) {
  EXPECT_EQ(Run({"progress", "demo.nes", table_}).exitCode, 2);
  // script.txt is not written in this test, yet the expected code is 2 and not 1: the unknown
  // option decides, not the missing file.
  EXPECT_EQ(Run({"progress", "demo.nes", table_, "script.txt", "--bogus"}).exitCode, 2);
  const CliResult missing = Run({"progress", "demo.nes", table_, "none.txt"});
  EXPECT_EQ(missing.exitCode, 1);
  // A script that cannot be read must not be reported as a count of zero, so nothing goes to
  // standard output.
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("could not read the script none.txt."), std::string::npos)
      << missing.err;
  EXPECT_EQ(Run({"progress", "none.nes", table_, "none.txt"}).exitCode, 1);
}

}  // namespace
}  // namespace h4
