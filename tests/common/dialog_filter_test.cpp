/*
 * Checks how a filter string of descriptions and patterns between bars is parsed into entries, one
 * test per table row.
 */
#include "common/dialog_filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/case_name.h"

namespace h4 {
namespace {

struct FilterCase {
  const char* name;
  const char* filter;
  std::vector<DialogFilterEntry> expected;
};

void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.name; }

const FilterCase kCases[] = {
    {"One", "Nes file|*.nes", {{"Nes file", {"*.nes"}}}},
    {"EveryFile", "All files|*.*", {{"All files", {"*"}}}},
    {"TwoEntries",
     "Script Text file(s)|*.txt|All files|*.*",
     {{"Script Text file(s)", {"*.txt"}}, {"All files", {"*"}}}},
    {"SeveralPatterns", "Images|*.nes; *.fds ;;", {{"Images", {"*.nes", "*.fds"}}}},
    {"DescriptionWithoutPattern", "Nes file|*.nes|Left over", {{"Nes file", {"*.nes"}}}},
    {"Empty", "", {}},
};

class DialogFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilterTest, ReadsEachEntry) {
  EXPECT_EQ(ParseDialogFilter(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Filters, DialogFilterTest, testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace h4
