// The help of h4text-cli and of each subcommand documents every option the
// subcommand accepts, each with an example that uses it.

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  // Options that the help must show, each with an "Example:" line using it.
  std::vector<std::string> options;
  // Texts that belong to other subcommands' help only.
  std::vector<std::string> absent;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// Whether `text` has a line that describes `option`: one that begins, after
// its indent, with the option (or with "-h, " and the option).
bool Describes(const std::string& text, const std::string& option) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string_view head = std::string_view(line).substr(
        line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                         : line.find_first_not_of(' '));
    if (head.starts_with(option + " ") || head.starts_with("-h, " + option + " ")) return true;
  }
  return false;
}

// The lines of `text` that show an example.
std::vector<std::string> ExampleLines(const std::string& text) {
  std::vector<std::string> examples;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Example: h4text-cli ") != std::string::npos) examples.push_back(line + " ");
  }
  return examples;
}

class HelpTextTest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpTextTest, EveryOptionHasItsExample) {
  test::TempDir dir;
  const test::CliResult result = test::RunCli(dir, GetParam().args, dir.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> examples = ExampleLines(result.out);
  for (const std::string& option : GetParam().options) {
    EXPECT_TRUE(Describes(result.out, option)) << "option not described: " << option;
    bool shown = false;
    for (const std::string& example : examples) {
      shown = shown || example.find(" " + option + " ") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "no example for " << option;
  }
  for (const std::string& text : GetParam().absent) {
    EXPECT_EQ(result.out.find(text), std::string::npos) << "belongs elsewhere: " << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Helps, HelpTextTest,
    testing::Values(HelpCase{"Full",
                             {"--help"},
                             {"-o", "--filled", "--ips", "--bps", "--dry-run", "--help", "--"},
                             {}},
                    HelpCase{"Decode",
                             {"decode", "--help"},
                             {"-o", "--filled", "--help", "--"},
                             {"--ips", "--bps", "--dry-run", "insert ROM"}},
                    HelpCase{"Insert",
                             {"insert", "-h"},
                             {"-o", "--ips", "--bps", "--dry-run", "--profile", "--help", "--"},
                             {"--filled", "decode ROM"}},
                    HelpCase{"Preview",
                             {"preview", "--help"},
                             {"--label", "--help", "--"},
                             {"--filled", "--ips", "decode ROM"}}),
    test::CaseName());

TEST(HelpOutputTest, HelpThatCannotBeWrittenIsAFailedStep) {
  test::TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"insert", "-h"}}) {
    SCOPED_TRACE(args.front());
    const test::CliResult result = test::RunCli(dir, args, dir.path(), "/dev/full");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "h4text-cli: could not write the help to standard output.\n"
              "       No space left on device.\n");
  }
}

}  // namespace
}  // namespace h4
