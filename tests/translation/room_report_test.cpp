/*
 * Compares the text that FormatRoomReport gives for an insertion report with the exact text
 * expected, spaces and line breaks included. The reports are filled in by hand, so no image, table
 * or script file is read. Inserted builds a report that got through; Failed and Bounds start from
 * it and change the few fields that matter to them, while NotOpened starts from an empty report.
 * Each case pairs such a report with its text and runs through one parameterised test, and a last
 * test covers the file name.
 */
#include "translation/room_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.h"

namespace h4 {
namespace {

// One row of the table: the report to format and the whole text it must give. The emptied count
// stands beside the report because FormatRoomReport takes it as an argument of its own; rows that
// leave it out pass 0 and expect no "emptied:" line.
struct ReportCase {
  const char* name;
  InsertFileReport report;
  std::string text;
  int emptied = 0;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// A report of a file that got through, with the given strings.
InsertFileReport Inserted(std::vector<InsertedString> strings, std::int32_t highest) {
  InsertFileReport report;
  report.path = "/full/path/script.txt";
  report.opened = true;
  report.inserted = true;
  report.StartOffset = 0x2F07D;
  report.EndOffset = 0x2FC50;
  // One past the last byte written, so the bytes used are this minus StartOffset: 0x2F08F -
  // 0x2F07D gives the 18 of the first case.
  report.HighestWritePos = highest;
  report.strings = std::move(strings);
  return report;
}

// Fills the region exactly: 0x2FC4F - 0x2F07D is 3026 bytes used, as many as there is room for.
// The cases that run over raise HighestWritePos from here.
InsertFileReport Failed() {
  InsertFileReport report = Inserted({{0x2F07D, 40, "_Label_0000B06D"}}, 0x2FC4F);
  report.inserted = false;
  return report;
}

// Leaves opened and the other fields at their defaults, so the text must come down to the single
// "could not be opened" line with no region or usage after it.
InsertFileReport NotOpened() {
  InsertFileReport report;
  report.path = "/full/path/script.txt";
  return report;
}

// A report without strings, for the region line alone. A negative offset stands for a missing
// bound. With a start, HighestWritePos equals it and the usage comes to 0 bytes; without one there
// is nothing to measure from, and the expected text has no "used:" line.
InsertFileReport Bounds(std::int32_t start, std::int32_t end) {
  InsertFileReport report = Inserted({}, 0);
  report.StartOffset = start;
  report.EndOffset = end;
  report.HighestWritePos = start < 0 ? 0 : start;
  return report;
}

class RoomReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(RoomReportTest, GivesTheText) {
  EXPECT_EQ(FormatRoomReport("script.txt", GetParam().report, GetParam().emptied), GetParam().text);
}

// Room is EndOffset - StartOffset - 1, so 0x2FC50 - 0x2F07D - 1 = 3026, and a region of 0x2F07D to
// 0x2F07F has 1 byte. Each string takes a length byte besides its text: in the first case 3, 12
// and 0 bytes of text make 4 + 13 + 1 = 18 used, and in the second 293 bytes in 7 strings make
// 300. String numbers count from 1 in file order, not in order of length.
INSTANTIATE_TEST_SUITE_P(
    Reports, RoomReportTest,
    testing::Values(ReportCase{"Inserted",
                               Inserted({{0x2F07D, 3, "_Label_0000B06D"},
                                         {0x2F081, 12, ""},
                                         {0x2F08E, 0, "_Label_0000B07E"}},
                                        0x2F08F),
                               "script.txt: inserted\n"
                               "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
                               "  used:    18 bytes in 3 strings\n"
                               "  left:    3008 bytes\n"
                               "  longest strings (bytes, string number, label):\n"
                               "       12    #2  (no label)\n"
                               "        3    #1  _Label_0000B06D\n"
                               "        0    #3  _Label_0000B07E\n"},
                    // Five strings at most; of equal lengths the earlier first.
                    ReportCase{"LongestFiveInStableOrder",
                               Inserted({{0, 7, "a"},
                                         {0, 9, "b"},
                                         {0, 7, "c"},
                                         {0, 255, "d"},
                                         {0, 7, "e"},
                                         {0, 1, "f"},
                                         {0, 7, "g"}},
                                        0x2F07D + 300),
                               "script.txt: inserted\n"
                               "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
                               "  used:    300 bytes in 7 strings\n"
                               "  left:    2726 bytes\n"
                               "  longest strings (bytes, string number, label):\n"
                               "      255    #4  d\n"
                               "        9    #2  b\n"
                               "        7    #1  a\n"
                               "        7    #3  c\n"
                               "        7    #5  e\n"},
                    // Full to its last usable byte, 0x2FC4E.
                    ReportCase{"FailedWhenFull", Failed(),
                               "script.txt: failed\n"
                               "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
                               "  used:    3026 bytes in 1 string\n"
                               "  left:    0 bytes\n"
                               "  longest strings (bytes, string number, label):\n"
                               "       40    #1  _Label_0000B06D\n"},
                    // Measured past the failure: what the whole file needs.
                    ReportCase{"FailedTwelveBytesOver",
                               [] {
                                 InsertFileReport report = Failed();
                                 // Twelve past the full mark of 0x2FC4F: 3038 bytes used against
                                 // 3026 of room.
                                 report.HighestWritePos = 0x2FC4F + 12;
                                 return report;
                               }(),
                               "script.txt: failed\n"
                               "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
                               "  used:    3038 bytes in 1 string\n"
                               "  left:    none, 12 bytes over\n"
                               "  longest strings (bytes, string number, label):\n"
                               "       40    #1  _Label_0000B06D\n"},
                    ReportCase{"OneByteOverAndOneEmptied",
                               [] {
                                 InsertFileReport report = Failed();
                                 // One past the full mark, which also checks the singular "1 byte
                                 // over". HighestWritePos equals EndOffset here, and that already
                                 // counts as too much.
                                 report.HighestWritePos = 0x2FC50;
                                 return report;
                               }(),
                               "script.txt: failed\n"
                               "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
                               "  used:    3027 bytes in 1 string\n"
                               "  left:    none, 1 byte over\n"
                               "  emptied: 1 string will be written empty; the image holds text "
                               "for it now\n"
                               "  longest strings (bytes, string number, label):\n"
                               "       40    #1  _Label_0000B06D\n",
                               1},
                    ReportCase{"NotOpened", NotOpened(), "script.txt: could not be opened\n"},
                    ReportCase{"NoStrings", Bounds(0x2F07D, 0x2F07F),
                               "script.txt: inserted\n"
                               "  region:  0x2F07D to 0x2F07F, 1 byte of room\n"
                               "  used:    0 bytes in 0 strings\n"
                               "  left:    1 byte\n"},
                    ReportCase{"NoEnd", Bounds(0x2F07D, -1),
                               "script.txt: inserted\n"
                               "  region:  no .END-TEXT\n"
                               "  used:    0 bytes in 0 strings\n"},
                    ReportCase{"NoStart", Bounds(-1, 0x2FC50),
                               "script.txt: inserted\n  region:  no .START-TEXT\n"},
                    ReportCase{"NoBounds", Bounds(-1, -1),
                               "script.txt: inserted\n  region:  no .START-TEXT, no .END-TEXT\n"},
                    // An end at or before the start leaves no room, never a negative one.
                    ReportCase{"EndBeforeStart", Bounds(0x2F07D, 0x2F000),
                               "script.txt: inserted\n"
                               "  region:  0x2F07D to 0x2F000, 0 bytes of room\n"
                               "  used:    0 bytes in 0 strings\n"
                               "  left:    0 bytes\n"}),
    test::CaseName());

// The name printed is the first argument, folders included, and not the path stored in the report.
// The call leaves out the emptied count and so relies on its default.
TEST(RoomReport, NamesTheFileAsGiven) {
  const std::string text = FormatRoomReport("../scripts/menus.txt", NotOpened());
  EXPECT_EQ(text, "../scripts/menus.txt: could not be opened\n");
}

}  // namespace
}  // namespace h4
