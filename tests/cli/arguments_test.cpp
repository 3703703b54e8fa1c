/*
 * Checks how ParseArguments sorts a command line into operands, options with values and flags, and
 * which error text it gives when it refuses one. Each row of the table holds the arguments and
 * either the three expected containers or the expected error. A single parameterised test hands
 * every row to the parser with the same known names, then compares whichever of the two outcomes
 * the row describes. A new case therefore needs just another row, unless it uses an option name
 * the test does not pass in.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_name.h"

namespace h4 {
namespace {

using Strings = std::vector<std::string>;
using Options = std::map<std::string, std::string, std::less<>>;
using Flags = std::set<std::string, std::less<>>;

// Rows fill the fields by position, so reordering them would change the meaning of the table.
struct ArgumentsCase {
  const char* name;
  Strings args;
  Strings operands;
  Options options;
  // Empty when the arguments are accepted.
  std::string error;
  // Last and with a default, so that rows expecting no flags can leave it out.
  Flags flags = {};
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the row, which
// puts the arguments into the failure message.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

class ParseArgumentsTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArgumentsTest, SplitsOperandsAndOptions) {
  const ArgumentsCase& c = GetParam();
  // The first list names options that take a value, the second those that take none. A name in
  // neither, such as -x, is expected to be refused as unknown.
  const ParsedArguments parsed = ParseArguments(c.args, {"-o", "-t"}, {"--filled", "--dry-run"});
  // A refused row ends here, because without parsed arguments there is nothing to dereference
  // below.
  if (!c.error.empty()) {
    EXPECT_FALSE(parsed.arguments.has_value());
    EXPECT_EQ(parsed.error, c.error);
    return;
  }
  ASSERT_TRUE(parsed.arguments.has_value()) << parsed.error;
  EXPECT_EQ(parsed.arguments->operands, c.operands);
  // Options are compared as a map, so their order on the command line does not count: -t x -o y
  // equals {-o: y, -t: x}. Operands are a vector and must keep their order.
  EXPECT_EQ(parsed.arguments->options, c.options);
  EXPECT_EQ(parsed.arguments->flags, c.flags);
}

// The rows give -- two meanings. Right after an option that needs a value it lets the value start
// with a dash, and parsing goes on as before: -o -- -s.txt a.nes --filled still sets the flag.
// Anywhere else it ends the options, so -- -o -- yields the operands -o and --.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgumentsTest,
    testing::Values(
        ArgumentsCase{"Nothing", {}, {}, {}, ""},
        ArgumentsCase{"OperandsInOrder", {"a.nes", "b.tbl"}, {"a.nes", "b.tbl"}, {}, ""},
        ArgumentsCase{"OptionFirst", {"-o", "s.txt", "a.nes"}, {"a.nes"}, {{"-o", "s.txt"}}, ""},
        ArgumentsCase{"OptionBetween",
                      {"a.nes", "-o", "s.txt", "b.tbl"},
                      {"a.nes", "b.tbl"},
                      {{"-o", "s.txt"}},
                      ""},
        ArgumentsCase{"TwoOptions", {"-t", "x", "-o", "y"}, {}, {{"-o", "y"}, {"-t", "x"}}, ""},
        ArgumentsCase{"ValueStartingWithDash",
                      {"-o", "-s.txt"},
                      {},
                      {},
                      "option -o needs a value, not '-s.txt' (a file of that name: -o ./-s.txt)"},
        ArgumentsCase{"DashAsValue",
                      {"-o", "-", "a.nes"},
                      {},
                      {},
                      "option -o needs a value, not '-' (a file of that name: -o ./-)"},
        ArgumentsCase{"ValueAfterDoubleDashMayStartWithDash",
                      {"-o", "--", "-s.txt", "a.nes", "--filled"},
                      {"a.nes"},
                      {{"-o", "-s.txt"}},
                      "",
                      {"--filled"}},
        ArgumentsCase{"DoubleDashAsLastValue", {"-o", "--"}, {}, {}, "option -o needs a value"},
        ArgumentsCase{"DashAloneIsAnOperand", {"-"}, {"-"}, {}, ""},
        ArgumentsCase{"DoubleDashEndsOptions", {"--", "-o", "--"}, {"-o", "--"}, {}, ""},
        ArgumentsCase{"UnknownOption", {"a.nes", "-x"}, {}, {}, "unknown option '-x'"},
        ArgumentsCase{"LongUnknownOption", {"--output", "s"}, {}, {}, "unknown option '--output'"},
        ArgumentsCase{"MissingValue", {"a.nes", "-o"}, {}, {}, "option -o needs a value"},
        ArgumentsCase{"EmptyValue", {"-o", ""}, {}, {}, "option -o needs a value"},
        ArgumentsCase{"GivenTwice", {"-o", "a", "-o", "b"}, {}, {}, "option -o given twice"},
        ArgumentsCase{"EmptyOperand", {"a.nes", ""}, {}, {}, "empty argument"},
        ArgumentsCase{"Flag", {"a.nes", "--filled"}, {"a.nes"}, {}, "", {"--filled"}},
        ArgumentsCase{"FlagsAmongOptions",
                      {"--dry-run", "-o", "s.txt", "a.nes", "--filled"},
                      {"a.nes"},
                      {{"-o", "s.txt"}},
                      "",
                      {"--dry-run", "--filled"}},
        ArgumentsCase{"FlagTakesNoValue", {"--filled", "a.nes"}, {"a.nes"}, {}, "", {"--filled"}},
        ArgumentsCase{"FlagAsValue",
                      {"-o", "--filled", "a.nes"},
                      {},
                      {},
                      "option -o needs a value, not '--filled' (a file of that name: -o "
                      "./--filled)"},
        ArgumentsCase{"FlagAfterDoubleDash", {"--", "--filled"}, {"--filled"}, {}, ""},
        ArgumentsCase{"FlagTwice", {"--filled", "--filled"}, {}, {}, "option --filled given twice"},
        ArgumentsCase{"FlagWithValue", {"--filled=yes"}, {}, {}, "unknown option '--filled=yes'"}),
    test::CaseName());

}  // namespace
}  // namespace h4
