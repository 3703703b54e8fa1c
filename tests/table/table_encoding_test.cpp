/*
 * Checks how the texts of a character table are classed as ASCII, UTF-8 or single bytes, and that
 * TableTextsAreUtf8 and ViewEncodingFor agree with that class. Each case fills the two arrays
 * directly, without a table file.
 */
#include "table/table_encoding.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace h4 {
namespace {

struct TableCase {
  const char* name;
  std::vector<std::pair<int, std::string>> decode;
  std::vector<std::pair<int, std::string>> encode;
  TableTexts kind;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableEncodingTest : public testing::TestWithParam<TableCase> {};

// Plain ASCII counts as not UTF-8 here: such a table gets the Latin-1 view, just as one of single
// bytes does.
TEST_P(TableEncodingTest, Utf8OnlyWhenAllValidAndOneBeyondAscii) {
  CharTable table;
  for (const auto& [index, text] : GetParam().decode) table.DecodeTable[index] = text;
  for (const auto& [index, text] : GetParam().encode) table.EncodeTable[index] = text;
  const bool utf8 = GetParam().kind == TableTexts::kUtf8;
  EXPECT_EQ(KindOfTableTexts(table), GetParam().kind);
  EXPECT_EQ(TableTextsAreUtf8(table), utf8);
  EXPECT_EQ(ViewEncodingFor(table), utf8 ? TextEncoding::kUtf8 : TextEncoding::kLatin1);
}

// One bad text decides for the whole table: in OneTextNotUtf8 the lone lead byte C3 outweighs the
// valid C3 A4 beside it. C0 AF has the shape of a two-byte character but is an overlong form of
// '/', which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableEncodingTest,
    testing::Values(
        TableCase{"Empty", {}, {}, TableTexts::kAscii},
        TableCase{"AsciiOnly", {{0x0A, "A"}, {0x24, "ing"}}, {{0x24, "ing"}}, TableTexts::kAscii},
        TableCase{"OneUmlaut",
                  {{0x0A, "A"}, {0x40, "\xC3\xA4"}},
                  {{0x40, "\xC3\xA4"}},
                  TableTexts::kUtf8},
        TableCase{"ThreeByteCharacter", {{0x01, "\xE2\x80\xA6"}}, {}, TableTexts::kUtf8},
        TableCase{"Latin1Umlaut", {{0x40, "\xE4"}}, {}, TableTexts::kSingleBytes},
        TableCase{"OneTextNotUtf8",
                  {{0x40, "\xC3\xA4"}, {0x41, "\xC3"}},
                  {{0x40, "\xC3\xA4"}},
                  TableTexts::kSingleBytes},
        // An older long text that only EncodeTable still holds.
        TableCase{"EncodeTableNotUtf8",
                  {{0x40, "\xC3\xA4"}},
                  {{0x41, "\xE4\xE4"}},
                  TableTexts::kSingleBytes},
        TableCase{"Overlong", {{0x40, "\xC0\xAF"}}, {}, TableTexts::kSingleBytes}),
    test::CaseName());

}  // namespace
}  // namespace h4
