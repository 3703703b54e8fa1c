// Runs the built h4text-cli as a user would and checks its exit code, its
// standard output and its standard error byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/program.h"
#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

using test::CliResult;
using test::ReadFileBytes;
using test::ReadFileString;
using test::RunCli;
using test::Substitute;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;

// Usage errors are searched for this exact line, newline included, so text added after [-o SCRIPT]
// on that line would fail those tests, while further lines below it would not.
constexpr char kUsageLine[] = "Usage: h4text-cli decode ROM [TABLE] [-o SCRIPT]\n";

// Gives each test its own folder with the sample ROM and its table, and builds the log lines
// expected on standard error. The parameterised suites below derive from it and add their row type
// through WithParamInterface.
class DecodeSubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    rom_ = dir_.File("game.nes");
    table_ = dir_.File("game.tbl");
    WriteFileBytes(rom_, test::SampleBankImage());
    WriteFileText(table_, test::SampleBankTableFile());
  }

  // The working folder is the one that holds the inputs, so game.nes and the full path in rom_
  // name the same file, and a relative output name lands beside them.
  CliResult Run(const std::vector<std::string>& args) { return RunCli(dir_, args, dir_.path()); }

  // Uses the kProcessCompleted constant instead of a copy of its text, so a change to the constant
  // reaches the expectations too.
  std::string RomLoadedLines() const {
    return "'" + rom_ + "' loaded successfully!\n" + kProcessCompleted + "\n";
  }
  // Follows RomLoadedLines() wherever both are expected, since the ROM is loaded before the table.
  std::string TableLoadedLine() const {
    return "Table file '" + table_ + "' loaded successfully!\n";
  }

  TempDir dir_;
  std::string rom_;
  std::string table_;
};

TEST_F(DecodeSubcommandTest, SampleBankToStandardOutput) {
  const CliResult result = Run({"decode", rom_, table_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::FirstDifference(result.out, test::SampleBankTemplateWithTable()), "");
  // The log belongs on standard error, which leaves standard output holding the script and nothing
  // else.
  EXPECT_EQ(result.err, RomLoadedLines() + TableLoadedLine());
}

TEST_F(DecodeSubcommandTest, SampleBankToScriptFile) {
  const std::string script = dir_.File("script.txt");
  // The old content has to be gone afterwards; the comparison below covers the complete file, so
  // leftovers of it would show.
  WriteFileText(script, "an older script, longer than nothing");
  const CliResult result = Run({"decode", "-o", script, rom_, table_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(test::FirstDifference(ReadFileString(script), test::SampleBankTemplateWithTable()), "");
  EXPECT_EQ(result.err, RomLoadedLines() + TableLoadedLine());
}

TEST_F(DecodeSubcommandTest, ScriptIntoDevicesAndPipesIsWrittenAsAStream) {
  // -o /dev/stdout into a pipe: the reader gets the template, and the link
  // stays a link.
  const CliResult piped = test::RunProgram(
      dir_, "/bin/sh",
      {"-c", "\"$0\" decode \"$1\" \"$2\" -o /dev/stdout | cat", H4_CLI_PATH, rom_, table_},
      dir_.path());
  // Checked first, so that a shell that could not be run is not mistaken for a wrong result of the
  // program.
  ASSERT_TRUE(piped.started);
  // A pipeline returns the status of its last command, here cat. What h4text-cli itself did is
  // judged by the output and the log below.
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(test::FirstDifference(piped.out, test::SampleBankTemplateWithTable()), "");
  EXPECT_EQ(piped.err, RomLoadedLines() + TableLoadedLine());
  // Saving by renaming a new file over the path would replace the link itself, so its type is
  // checked after the run.
  EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));

  const CliResult null = Run({"decode", rom_, "-o", "/dev/null"});
  EXPECT_EQ(null.exitCode, 0) << null.err;
  // The same holds for a device: it must still be a character file and not a regular file put in
  // its place.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // A device that takes no bytes: Save TEXT DATA's line, then the reason.
  const CliResult full = Run({"decode", rom_, "-o", "/dev/full"});
  // On Linux each write to /dev/full fails with "No space left on device", which gives a write
  // error without filling a disk.
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, RomLoadedLines() +
                          "Error: Could not write TEXT file '/dev/full'.\n"
                          "       No space left on device.\n");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(DecodeSubcommandTest, WithoutTableEveryCodeIsRaw) {
  const CliResult result = Run({"decode", rom_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::FirstDifference(result.out, test::SampleBankTemplateWithoutTable()), "");
  // With no TABLE argument there is no table line in the log, just those of the ROM.
  EXPECT_EQ(result.err, RomLoadedLines());
}

// Builds the expected script in this process by calling BuildFilledScript on the sample image and
// table. Comparing with it checks that the command line passes the right inputs and writes the
// result unchanged; the content itself is not checked independently here.
std::string SampleBankFilledScript() {
  RomImage rom = test::LoadedImage(test::SampleBankImage());
  return BuildFilledScript(rom, test::SampleBankTable());
}

TEST_F(DecodeSubcommandTest, FilledScriptToStandardOutput) {
  const CliResult result = Run({"decode", rom_, table_, "--filled"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(test::FirstDifference(result.out, SampleBankFilledScript()), "");
  // A literal piece of the script pins the format apart from BuildFilledScript, which made the
  // other expectation: text inside .TEXT and .ENDT, a code in the form [$40], and CR LF line ends.
  EXPECT_NE(result.out.find(".TEXT\r\nAB[$40]\r\n.ENDT\r\n"), std::string::npos);
  EXPECT_EQ(result.err, RomLoadedLines() + TableLoadedLine());
}

TEST_F(DecodeSubcommandTest, FilledScriptToScriptFile) {
  const std::string script = dir_.File("script.txt");
  // The flag comes first and -o stands between the two files, yet the first operand is still the
  // ROM and the second the TABLE.
  const CliResult result = Run({"decode", "--filled", rom_, "-o", script, table_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(test::FirstDifference(ReadFileString(script), SampleBankFilledScript()), "");
}

TEST_F(DecodeSubcommandTest, RelativePathsAreLoggedAsFullPaths) {
  std::filesystem::create_directory(dir_.File("sub"));
  // The run starts in sub, one level below the inputs, so the input names need ../ and out.txt has
  // to appear in sub.
  const CliResult result =
      RunCli(dir_, {"decode", "../game.nes", "../game.tbl", "-o", "out.txt"}, dir_.File("sub"));
  EXPECT_EQ(result.exitCode, 0);
  // The logged path is the working folder joined to the argument as typed. The .. part stays in
  // it: ../game.nes is shown as sub/../game.nes below the test's folder, not shortened to
  // game.nes.
  EXPECT_EQ(result.err, "'" + dir_.File("sub") + "/../game.nes' loaded successfully!\n" +
                            kProcessCompleted + "\nTable file '" + dir_.File("sub") +
                            "/../game.tbl' loaded successfully!\n");
  EXPECT_EQ(test::FirstDifference(ReadFileString(dir_.File("sub/out.txt")),
                                  test::SampleBankTemplateWithTable()),
            "");
}

TEST_F(DecodeSubcommandTest, DoubleDashAllowsNamesStartingWithDash) {
  std::filesystem::copy_file(rom_, dir_.File("-game.nes"));
  // Without the -- the name -game.nes would be read as an unknown option. The -o must stand before
  // it, as everything after -- is an operand.
  const CliResult result = Run({"decode", "-o", "script.txt", "--", "-game.nes"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test::FirstDifference(ReadFileString(dir_.File("script.txt")),
                                  test::SampleBankTemplateWithoutTable()),
            "");
}

TEST_F(DecodeSubcommandTest, FullStandardOutputIsAFailedStep) {
  // The last argument sends standard output to /dev/full in place of the capture file. No -o is
  // given, so the message speaks of standard output and not of a TEXT file.
  const CliResult result = RunCli(dir_, {"decode", rom_}, dir_.path(), "/dev/full");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, RomLoadedLines() +
                            "h4text-cli: could not write the script to standard output.\n"
                            "       No space left on device.\n");
}

// The script written through a descriptor the shell opened: at its place in
// the file, after what came before, and the file never replaced.
struct RedirectCase {
  // Identifies the row in failure output through PrintTo.
  const char* name;
  // Run by /bin/sh in the test's folder; "$0" is h4text-cli, "$1" the ROM
  // and "$2" the table.
  std::string script;
  // What out.txt must hold, "{script}" standing for the template and
  // "{log}" for the Log's lines.
  std::string expected;
};

void PrintTo(const RedirectCase& row, std::ostream* out) { *out << row.name; }

// The fixture is a plain testing::Test, so the row type comes in through WithParamInterface
// instead of TestWithParam.
class RedirectTest : public DecodeSubcommandTest,
                     public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, ScriptGoesWhereTheDescriptorStands) {
  // With sh -c, the first argument after the script becomes $0 and the next ones $1 and $2, so
  // paths reach the script as arguments and need no quoting inside its text.
  const CliResult result = test::RunProgram(
      dir_, "/bin/sh", {"-c", GetParam().script, H4_CLI_PATH, rom_, table_}, dir_.path());
  ASSERT_TRUE(result.started);
  // The shell returns the status of the last command it ran, which in some rows is an echo or rm
  // after the program. The content of out.txt is therefore the stronger check.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // {log} is filled in before {script}, so the template's own text is not searched for the {log}
  // placeholder.
  const std::string expected =
      Substitute(Substitute(GetParam().expected, "{log}", RomLoadedLines() + TableLoadedLine()),
                 "{script}", test::SampleBankTemplateWithTable());
  EXPECT_EQ(test::FirstDifference(ReadFileString(dir_.File("out.txt")), expected), "");
  // Nothing was made beside it ("t (deleted)" from a descriptor whose file
  // is gone), and no new file is left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no particular order, so the names are sorted before they
  // are compared with a fixed list.
  std::sort(names.begin(), names.end());
  // cli.stderr and cli.stdout are the capture files. The scripts remove their own t and fdlink, so
  // any other extra name would be something the program left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"cli.stderr", "cli.stdout", "game.nes", "game.tbl",
                                             "out.txt"}));
}

// In DescriptorNumber, HEADER and its newline take 7 bytes, so the script has to start at offset 7
// and leave the shared offset at its end for FOOTER. On Linux, opening /dev/fd/3 anew for a
// regular file would start at offset 0 and overwrite HEADER. The last row uses that same behaviour
// to read the deleted file from its start with cat. In StandardErrorAppending the log and the
// script share one descriptor, so the log comes first.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, RedirectTest,
    testing::Values(RedirectCase{"AppendingRedirection",
                                 "printf 'earlier line\\n' > out.txt; "
                                 "\"$0\" decode \"$1\" \"$2\" -o /dev/stdout >> out.txt",
                                 "earlier line\n{script}"},
                    RedirectCase{"StandardErrorAppending",
                                 "printf 'earlier line\\n' > out.txt; "
                                 "\"$0\" decode \"$1\" \"$2\" -o /dev/stderr 2>> out.txt",
                                 "earlier line\n{log}{script}"},
                    RedirectCase{
                        "BetweenMarkers",
                        "{ echo HEADER; \"$0\" decode \"$1\" \"$2\" -o /dev/stdout; echo FOOTER; } "
                        "> out.txt",
                        "HEADER\n{script}FOOTER\n"},
                    RedirectCase{"DescriptorNumber",
                                 "exec 3> out.txt; echo HEADER >&3; "
                                 "\"$0\" decode \"$1\" \"$2\" -o /dev/fd/3 && echo FOOTER >&3",
                                 "HEADER\n{script}FOOTER\n"},
                    RedirectCase{"LinkToTheDescriptorFolder",
                                 "printf 'earlier line\\n' > out.txt; ln -s /dev/fd fdlink; "
                                 "\"$0\" decode \"$1\" \"$2\" -o fdlink/1 >> out.txt; rm fdlink",
                                 "earlier line\n{script}"},
                    RedirectCase{"RelativeFromDev",
                                 "printf 'earlier line\\n' > out.txt; "
                                 "(cd /dev && exec \"$0\" decode \"$1\" \"$2\" -o fd/1) >> out.txt",
                                 "earlier line\n{script}"},
                    RedirectCase{"DescriptorOfADeletedFile",
                                 "exec 3> t; rm t; \"$0\" decode \"$1\" \"$2\" -o /dev/fd/3 && "
                                 "cat /dev/fd/3 > out.txt",
                                 "{script}"}),
    test::CaseName());

// Standard output redirected onto an input is refused as -o is, before the
// input is touched.
struct OntoInputCase {
  const char* name;
  // Shell text put after the command. The shell opens the file before the program starts, so rows
  // need forms that do not truncate, such as >> or 1<>. A plain > would empty the input before the
  // program could refuse it.
  std::string redirection;
};

void PrintTo(const OntoInputCase& row, std::ostream* out) { *out << row.name; }

class OntoInputTest : public DecodeSubcommandTest,
                      public testing::WithParamInterface<OntoInputCase> {};

TEST_P(OntoInputTest, IsAUsageError) {
  // Both inputs are read before the run, as either may be the target of the redirection.
  const std::vector<std::uint8_t> romBefore = ReadFileBytes(rom_);
  const std::string tableBefore = ReadFileString(table_);
  const CliResult result = test::RunProgram(
      dir_, "/bin/sh",
      {"-c", "\"$0\" decode \"$1\" \"$2\" " + GetParam().redirection, H4_CLI_PATH, rom_, table_},
      dir_.path());
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 2);
  // The refusal has to be the very first output. A loading line before it would mean that the
  // inputs were opened before the check.
  EXPECT_TRUE(result.err.starts_with(
      "h4text-cli decode: standard output must not be the ROM or TABLE file\n"))
      << result.err;
  EXPECT_NE(result.err.find(kUsageLine), std::string::npos) << result.err;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), romBefore));
  EXPECT_EQ(ReadFileString(table_), tableBefore);
}

INSTANTIATE_TEST_SUITE_P(Redirections, OntoInputTest,
                         testing::Values(OntoInputCase{"AppendedToTheRom", ">> game.nes"},
                                         OntoInputCase{"AppendedToTheTable", ">> game.tbl"},
                                         OntoInputCase{"OpenedForReadingAndWriting",
                                                       "1<> game.nes"}),
                         test::CaseName());

// A failed step exits with 1 after its own line; nothing is written out.
struct FailureCase {
  const char* name;
  // "{rom}", "{table}" and "{dir}" stand for the fixture's paths.
  std::vector<std::string> args;
  // The expected standard error, with the same placeholders.
  std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

// Adds the placeholder step that rows with paths need, since the rows are written down without
// knowing the folder of the test that will use them.
class DecodeFailureTest : public DecodeSubcommandTest,
                          public testing::WithParamInterface<FailureCase> {
 protected:
  // Replaces the placeholders in arguments and expected text alike, so both name the same files.
  // Text without placeholders comes back as it was.
  std::string Fill(const std::string& text) const {
    return Substitute(Substitute(Substitute(text, "{rom}", rom_), "{table}", table_), "{dir}",
                      dir_.path());
  }
};

TEST_P(DecodeFailureTest, ExitsWithOneAfterTheStepsLine) {
  // Written for each row but used by RomTooSmall alone. That row expects the image to load
  // normally and to be refused later for its size.
  WriteFileBytes(dir_.File("small.nes"), test::PatternImage(0x3000F));
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(Fill(arg));
  const CliResult result = Run(args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // The complete log is compared, so the lines of the steps that succeeded must come before the
  // error, and nothing may follow it.
  EXPECT_EQ(result.err, Fill(GetParam().err));
  // Rows that pass script.txt to -o must not leave even an empty file there, which would show that
  // the output was opened before the failing step.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("script.txt")));
}

// Starts with the closing quote of the path, so a row writes "'{rom}" + kLoaded to get the full
// pair of lines.
const std::string kLoaded = std::string("' loaded successfully!\n") + kProcessCompleted + "\n";

// The expected logs fix the order of the steps. A missing ROM gives no loading line at all, and a
// missing table gives the ROM's lines first. RomTooSmall shows both files loaded before the size
// error, so the size is checked after the table is read.
INSTANTIATE_TEST_SUITE_P(
    Failures, DecodeFailureTest,
    testing::Values(
        FailureCase{"RomMissing",
                    {"decode", "{dir}/none.nes", "{table}", "-o", "{dir}/script.txt"},
                    "Error: Could not open ROM file.\n"
                    "       '{dir}/none.nes'\n"
                    "       No such file or directory.\n"},
        FailureCase{"RomIsAFolder",
                    {"decode", "{dir}"},
                    "Error: Could not open ROM file.\n"
                    "       '{dir}'\n"
                    "       Is a directory.\n"},
        FailureCase{"RomTooSmall",
                    {"decode", "{dir}/small.nes", "{table}", "-o", "{dir}/script.txt"},
                    "'{dir}/small.nes" + kLoaded + "Table file '{table}' loaded successfully!\n" +
                        "Error: ROM file too small to hold the text bank.\n"},
        FailureCase{"TableMissing",
                    {"decode", "{rom}", "{dir}/none.tbl", "-o", "{dir}/script.txt"},
                    "'{rom}" + kLoaded + "Error: Could not open TABLE file '{dir}/none.tbl'.\n" +
                        "       No such file or directory.\n"},
        FailureCase{"TableIsAFolder",
                    {"decode", "{rom}", "{dir}", "-o", "{dir}/script.txt"},
                    "'{rom}" + kLoaded + "Error: Could not open TABLE file '{dir}'.\n" +
                        "       Is a directory.\n"},
        FailureCase{"ScriptFolderMissing",
                    {"decode", "{rom}", "-o", "{dir}/no/such/folder/script.txt"},
                    "'{rom}" + kLoaded +
                        "Error: TEXT file not opened. '{dir}/no/such/folder/script.txt'.\n"
                        "       No such file or directory.\n"}),
    test::CaseName());

// A wrong command line exits with 2, names the problem, shows the usage and
// touches no file.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // The first line expected on standard error, without its newline; the test adds that.
  std::string reason;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

class UsageErrorTest : public DecodeSubcommandTest,
                       public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, ExitsWithTwoAndTheUsage) {
  // Kept for rows such as OutputOverRom, where the ROM itself is named as the output.
  const std::vector<std::uint8_t> romBefore = ReadFileBytes(rom_);
  // Arguments go in as written, without placeholders: bare names such as game.nes resolve in the
  // test's folder, where the fixture has put the inputs.
  const CliResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  // The reason must open the output, so no file may have been reported as loaded before the
  // command line was refused.
  EXPECT_TRUE(result.err.starts_with(GetParam().reason + "\n")) << result.err;
  EXPECT_NE(result.err.find(kUsageLine), std::string::npos) << result.err;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), romBefore));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("script.txt")));
}

// OutputOverRom spells the same file in two ways, game.nes and ./game.nes, so comparing the
// arguments as text would miss it. In OutputTwice the first -o names script.txt, which must not
// exist after the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    testing::Values(
        UsageCase{"NoArguments", {}, "h4text-cli: missing subcommand"},
        UsageCase{
            "UnknownSubcommand", {"encode", "game.nes"}, "h4text-cli: unknown subcommand 'encode'"},
        UsageCase{"MissingRom", {"decode"}, "h4text-cli decode: missing ROM"},
        UsageCase{"OnlyOutput", {"decode", "-o", "script.txt"}, "h4text-cli decode: missing ROM"},
        UsageCase{"TooManyFiles",
                  {"decode", "game.nes", "game.tbl", "more.tbl"},
                  "h4text-cli decode: too many arguments"},
        UsageCase{"OutputWithoutValue",
                  {"decode", "game.nes", "-o"},
                  "h4text-cli decode: option -o needs a value"},
        UsageCase{"OutputTwice",
                  {"decode", "game.nes", "-o", "script.txt", "-o", "b.txt"},
                  "h4text-cli decode: option -o given twice"},
        UsageCase{"UnknownOption",
                  {"decode", "game.nes", "-x"},
                  "h4text-cli decode: unknown option '-x'"},
        UsageCase{"EmptyRomName", {"decode", ""}, "h4text-cli decode: empty argument"},
        UsageCase{"OutputOverRom",
                  {"decode", "game.nes", "-o", "./game.nes"},
                  "h4text-cli decode: SCRIPT must not be the ROM or TABLE file"},
        UsageCase{"FilledWithoutTable",
                  {"decode", "game.nes", "--filled", "-o", "script.txt"},
                  "h4text-cli decode: --filled needs the TABLE"},
        UsageCase{"FilledTwice",
                  {"decode", "game.nes", "game.tbl", "--filled", "--filled"},
                  "h4text-cli decode: option --filled given twice"},
        UsageCase{"OutputOverTable",
                  {"decode", "game.nes", "game.tbl", "-o", "game.tbl"},
                  "h4text-cli decode: SCRIPT must not be the ROM or TABLE file"}),
    test::CaseName());

// Ways to ask for help, all of which must give the same kind of answer.
struct HelpCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const HelpCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

class HelpTest : public DecodeSubcommandTest, public testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, ExplainsEverySubcommandAndOption) {
  const CliResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitCode, 0);
  // Help that was asked for is a result, so it goes to standard output with exit code 0, unlike
  // the usage shown after an error, which goes to standard error with 2.
  EXPECT_EQ(result.err, "");
  // Looks for key pieces and not the whole text, so wording and layout can change while the
  // synopsis, options, exit codes and examples stay present.
  for (const char* part : {"decode ROM [TABLE] [-o SCRIPT]", "-o SCRIPT", "-h, --help", "--  ",
                           "Exit codes:", "Examples:", "h4text-cli decode halcyra4.nes"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << "missing: " << part;
  }
}

// AfterSubcommand has no ROM and still must not fail with "missing ROM". AmongFiles names a valid
// ROM, yet the empty standard error shows that help is given without loading it.
INSTANTIATE_TEST_SUITE_P(Requests, HelpTest,
                         testing::Values(HelpCase{"Long", {"--help"}}, HelpCase{"Short", {"-h"}},
                                         HelpCase{"AfterSubcommand", {"decode", "--help"}},
                                         HelpCase{"AmongFiles", {"decode", "game.nes", "-h"}}),
                         test::CaseName());

}  // namespace
}  // namespace h4
