// Every output of h4text-cli against its inputs: whatever name or descriptor
// the image, a report or the Log would be written through, a run whose
// output is one of the files it reads is refused before anything is
// written; and what the companion writes to its standard streams says why
// when it fails, and never carries a file name's control characters.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::CliResult;
using test::ReadFileBytes;
using test::ReadFileString;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<std::uint8_t>;

// Runs h4text-cli as a child process in a temporary folder holding an image, a table and this
// script, and judges it by exit code, captured streams and the bytes left on disk. Cases that need
// redirections or pipes go through Shell, so that /bin/sh opens the descriptors before the program
// starts; the others pass their arguments directly. The parameterised test takes a snapshot with
// Inputs, runs one line and compares again, so a single byte added to an input fails it. The tests
// after it cover outputs that are allowed, a full device, images that are refused, --strict, piped
// scripts and file names with control characters.
constexpr char kScript[] =
    ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n.PTRLIST = $2F067\r\n"
    ".POINTER _Label_0000B06D\r\n_Label_0000B06D:\r\n.TEXT\r\nBAing\r\n.ENDT\r\n";

// googletest builds a new fixture object for each test, and the folder is a member, so a test may
// overwrite game.nes or leave outputs behind without disturbing the next one.
class CompanionFixture : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("game.nes"), test::SampleBankImage());
    WriteFileText(dir_.File("game.tbl"), test::SampleBankTableFile());
    WriteFileText(dir_.File("script.txt"), kScript);
  }

  // Runs `line` with /bin/sh in the test's folder, "$0" standing for
  // h4text-cli.
  CliResult Shell(const std::string& line) {
    // With sh -c, the first argument after the command string becomes $0. The program's path
    // therefore reaches the shell as a parameter and needs no quoting of its own inside `line`.
    const CliResult result =
        test::RunProgram(dir_, "/bin/sh", {"-c", line, H4_CLI_PATH}, dir_.path());
    // This has to be EXPECT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a CliResult.
    EXPECT_TRUE(result.started);
    return result;
  }

  // Gives the whole contents in a fixed order (image, table, script), so two calls can be compared
  // with ==. A test that adds another input file must add it here too, or changes to it go
  // unnoticed.
  std::vector<Bytes> Inputs() const {
    return {ReadFileBytes(dir_.File("game.nes")), ReadFileBytes(dir_.File("game.tbl")),
            ReadFileBytes(dir_.File("script.txt"))};
  }

  TempDir dir_;
};

struct OutputOntoInputCase {
  const char* name;
  // The command line, run by /bin/sh; "$0" is h4text-cli.
  std::string line;
  // The start of standard error (the shell's capture of it), or "" when the
  // Log goes into an input and nothing at all may be written.
  std::string reason;
};

// googletest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages, so it has to stay in the namespace of OutputOntoInputCase.
void PrintTo(const OutputOntoInputCase& c, std::ostream* os) {
  *os << c.name << " (" << c.line << ")";
}

// CompanionFixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class OutputOntoInputTest : public CompanionFixture,
                            public testing::WithParamInterface<OutputOntoInputCase> {};

TEST_P(OutputOntoInputTest, IsAUsageErrorAndEveryInputStaysAsItWas) {
  const std::vector<Bytes> before = Inputs();
  const CliResult result = Shell(GetParam().line);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  // With 2>> the program's standard error goes to the file, so an empty capture says little by
  // itself. That no message was written is shown by the comparison of the inputs below.
  if (GetParam().reason.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // The line feed makes the reason the complete first line; further text may follow it.
    EXPECT_TRUE(result.err.starts_with(GetParam().reason + "\n")) << result.err;
  }
  EXPECT_EQ(Inputs(), before);
  // Only InsertLogOntoRom names out.nes. There the image itself has a harmless destination, and
  // the run must still be refused because of where its Log goes.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
}

// The redirections onto inputs use >> or <>, which open the file without emptying it. A plain >
// would have the shell truncate the input before the program could refuse anything. With 1<> the
// offset starts at 0, so a stray write would replace the script's first bytes instead of growing
// the file. ImplicitOutputIsAScript spells the same file as ./script.txt and script.txt, so
// comparing the names as text would not find the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputOntoInputTest,
    testing::Values(
        OutputOntoInputCase{"ImageThroughStandardOutputOntoRom",
                            "\"$0\" insert game.nes game.tbl script.txt -o /dev/stdout >> game.nes",
                            "h4text-cli insert: OUT must not be the TABLE or a SCRIPT file"},
        OutputOntoInputCase{"ImageThroughDescriptorOntoRom",
                            "\"$0\" insert game.nes game.tbl script.txt -o /dev/fd/3 3>> game.nes",
                            "h4text-cli insert: OUT must not be the TABLE or a SCRIPT file"},
        OutputOntoInputCase{
            "ImageThroughProcFolderOntoRom",
            "\"$0\" insert game.nes game.tbl script.txt -o /proc/self/fd/4 4<> game.nes",
            "h4text-cli insert: OUT must not be the TABLE or a SCRIPT file"},
        OutputOntoInputCase{
            "ImplicitOutputIsTheTable", "\"$0\" insert game.tbl game.tbl script.txt",
            "h4text-cli insert: ROM must not be the TABLE or a SCRIPT file: the image "
            "is saved over ROM"},
        OutputOntoInputCase{
            "ImplicitOutputIsAScript", "\"$0\" insert ./script.txt game.tbl script.txt",
            "h4text-cli insert: ROM must not be the TABLE or a SCRIPT file: the image "
            "is saved over ROM"},
        OutputOntoInputCase{"InsertLogOntoRom",
                            "\"$0\" insert game.nes game.tbl script.txt -o out.nes 2>> game.nes",
                            ""},
        OutputOntoInputCase{"InsertLogOntoScript",
                            "\"$0\" insert game.nes game.tbl script.txt 2>> script.txt", ""},
        OutputOntoInputCase{"WrongCommandLineNotToldIntoTheRom",
                            "\"$0\" insert game.nes game.tbl script.txt --bogus 2>> game.nes", ""},
        OutputOntoInputCase{"UnknownSubcommandNotToldIntoTheRom",
                            "\"$0\" bogus game.nes 2>> game.nes", ""},
        OutputOntoInputCase{"DecodeLogOntoTable",
                            "\"$0\" decode game.nes game.tbl -o out.txt 2>> game.tbl", ""},
        OutputOntoInputCase{"ProgressOntoRom",
                            "\"$0\" progress game.nes game.tbl script.txt >> game.nes",
                            "h4text-cli progress: standard output must not be the ROM, TABLE or a "
                            "SCRIPT file"},
        OutputOntoInputCase{"ProgressOntoScript",
                            "\"$0\" progress game.nes game.tbl script.txt 1<> script.txt",
                            "h4text-cli progress: standard output must not be the ROM, TABLE or a "
                            "SCRIPT file"},
        OutputOntoInputCase{"ProgressLogOntoTable",
                            "\"$0\" progress game.nes game.tbl script.txt 2>> game.tbl", ""},
        OutputOntoInputCase{"DiffOntoTheSecondImage",
                            "\"$0\" diff game.nes script.txt game.tbl >> script.txt",
                            "h4text-cli diff: standard output must not be the ROM, TABLE or a "
                            "SCRIPT file"},
        OutputOntoInputCase{"DiffLogOntoRom", "\"$0\" diff game.nes game.nes game.tbl 2>> game.nes",
                            ""},
        OutputOntoInputCase{"ExportLogOntoScript",
                            "\"$0\" export game.nes game.tbl script.txt -o s.csv 2>> script.txt",
                            ""},
        OutputOntoInputCase{
            "ImportLogOntoTable",
            "\"$0\" import game.nes game.tbl script.txt s.csv -o n.txt 2>> game.tbl", ""}),
    test::CaseName());

// The same descriptors onto files that are not inputs are written into, as
// before: the rule refuses inputs, not descriptors.
TEST_F(CompanionFixture, DescriptorsOntoOtherFilesAreWrittenInto) {
  // Here > is right, since out.nes is no input. Equal sizes also show that no message was mixed
  // into the image on standard output: one extra line would make the file longer.
  const CliResult image =
      Shell("\"$0\" insert game.nes game.tbl script.txt -o /dev/stdout > out.nes");
  EXPECT_EQ(image.exitCode, 0) << image.err;
  EXPECT_EQ(ReadFileBytes(dir_.File("out.nes")).size(), test::SampleBankImage().size());
  const CliResult log = Shell("\"$0\" insert game.nes game.tbl script.txt -o out.nes 2> log.txt");
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_NE(ReadFileString(dir_.File("log.txt")).find("ROM data was saved to 'out.nes'."),
            std::string::npos);
}

TEST_F(CompanionFixture, ProgressIntoAFullDeviceSaysWhy) {
  // /dev/full opens normally and fails writes with ENOSPC, so the error comes up only when the
  // output is really written. The second line of the expected message is the system's text for
  // that error.
  const CliResult result = test::RunCli(dir_, {"progress", "game.nes", "game.tbl", "script.txt"},
                                        dir_.path(), "/dev/full");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.err.ends_with("h4text-cli: could not write the progress to standard output.\n"
                           "       No space left on device.\n"))
      << result.err;
}

// What decode refuses, progress refuses with the same line.
TEST_F(CompanionFixture, ProgressRefusesAnImageDecodeRefuses) {
  // An empty file, and one of 0x30000 bytes. The second reaches past the script's .END-TEXT of
  // $2FC50 and must be refused all the same, so holding that address is not enough.
  for (const std::size_t size : {std::size_t{0}, std::size_t{0x30000}}) {
    SCOPED_TRACE(size);
    Bytes image = test::SampleBankImage();
    image.resize(size);
    WriteFileBytes(dir_.File("small.nes"), image);
    const CliResult decode = test::RunCli(dir_, {"decode", "small.nes", "game.tbl"}, dir_.path());
    const CliResult progress =
        test::RunCli(dir_, {"progress", "small.nes", "game.tbl", "script.txt"}, dir_.path());
    EXPECT_EQ(decode.exitCode, 1);
    EXPECT_EQ(progress.exitCode, 1);
    // The refusal has to come before any count is printed; a caller reading standard output must
    // not find a figure for an image that was not accepted.
    EXPECT_EQ(progress.out, "");
    EXPECT_NE(progress.err.find("Error: ROM file too small to hold the text bank.\n"),
              std::string::npos)
        << progress.err;
  }
}

// --strict fails on every Warning line, the image's own among them.
TEST_F(CompanionFixture, StrictCountsTheImagesMissingSignature) {
  Bytes image = test::SampleBankImage();
  // An iNES file starts with the bytes 'N', 'E', 'S', 0x1A, so changing the first one is enough to
  // lose the signature while the size and the text bank stay as they were.
  image[0] = 'X';
  WriteFileBytes(dir_.File("game.nes"), image);
  const CliResult plain = test::RunCli(
      dir_, {"insert", "game.nes", "game.tbl", "script.txt", "-o", "out.nes"}, dir_.path());
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.err.find("iNES signature"), std::string::npos) << plain.err;
  // The plain run has just written out.nes. Without removing it, the check after the strict run
  // would find that old file and fail.
  std::filesystem::remove(dir_.File("out.nes"));

  const CliResult strict = test::RunCli(
      dir_, {"insert", "game.nes", "game.tbl", "script.txt", "-o", "out.nes", "--strict"},
      dir_.path());
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  // The count of exactly 1 also shows that the script and table add no warnings of their own; a
  // change to either that causes one breaks this text.
  EXPECT_TRUE(strict.err.ends_with(
      "h4text-cli: --strict: 1 warning counts as an error; nothing was written.\n"))
      << strict.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
  // Compared with the altered image, not with the sample, because the altered one is what the run
  // was given.
  EXPECT_EQ(ReadFileBytes(dir_.File("game.nes")), image);
}

// A script from a pipe gives its bytes once: the dry run measures what it
// inserted, not what is left in the pipe.
TEST_F(CompanionFixture, DryRunReadsAScriptFromAPipeOnce) {
  const CliResult file = test::RunCli(
      dir_, {"insert", "game.nes", "game.tbl", "script.txt", "--dry-run"}, dir_.path());
  ASSERT_EQ(file.exitCode, 0) << file.err;
  const std::size_t at = file.out.find("Translated: ");
  ASSERT_NE(at, std::string::npos) << file.out;
  // Cuts the line from "Translated: " up to its line feed, whatever the counts are, so the run on
  // a plain file supplies the expected figure for the piped one.
  const std::string translated = file.out.substr(at, file.out.find('\n', at) - at);
  // Guards the comparison below: if the file run itself counted nothing, a second read of a
  // drained pipe would give the same line and the test would pass for the wrong reason.
  EXPECT_NE(translated, "Translated: 0 of 0 strings");

  // A pipeline's exit status is that of its last command, so exitCode is the program's and not
  // cat's.
  const CliResult pipe =
      Shell("cat script.txt | \"$0\" insert game.nes game.tbl /dev/stdin --dry-run");
  EXPECT_EQ(pipe.exitCode, 0) << pipe.err;
  EXPECT_NE(pipe.out.find(translated + "\n"), std::string::npos) << pipe.out;
}

// A file's name with a line feed and an escape code: shown "\xNN" on every
// line that names it, so it forges no line and sends no code to the terminal.
TEST_F(CompanionFixture, ControlCharactersOfNamesAreShownEscaped) {
  const std::string name = "a\nWarning: forged\x1B[2J.txt";
  WriteFileText(dir_.File(name), std::string(kScript) + ".POINTER _Label_0000B07O\r\n");
  const CliResult insert =
      test::RunCli(dir_, {"insert", "game.nes", "game.tbl", name, "-o", "out.nes"}, dir_.path());
  EXPECT_EQ(insert.exitCode, 0) << insert.err;
  // Two scripts are given because progress puts a name before the count only when there are
  // several; with one script the name would not appear in its output.
  const CliResult progress =
      test::RunCli(dir_, {"progress", "game.nes", "game.tbl", name, "script.txt"}, dir_.path());
  EXPECT_EQ(progress.exitCode, 0) << progress.err;
  const CliResult usage = test::RunCli(dir_, {"insert", "--\x1B[2J"}, dir_.path());
  EXPECT_EQ(usage.exitCode, 2);
  // The three texts cover a warning of insert, a result line of progress and a usage error quoting
  // an unknown option, so names are checked on both streams.
  for (const std::string& text : {insert.err, progress.out, usage.err}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    // The line feed is part of the search: the words themselves may appear, but not at the start
    // of a line, where they would read as a message of the program.
    EXPECT_EQ(text.find("\nWarning: forged"), std::string::npos);
  }
  EXPECT_NE(insert.err.find("a\\x0AWarning: forged\\x1B[2J.txt:9:1: warning: no label"),
            std::string::npos)
      << insert.err;
  EXPECT_NE(progress.out.find("a\\x0AWarning: forged\\x1B[2J.txt: Translated"), std::string::npos)
      << progress.out;
}

}  // namespace
}  // namespace h4
