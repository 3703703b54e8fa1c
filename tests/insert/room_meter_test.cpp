#include "insert/room_meter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

CharTable Table() {
  CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x24, "ing"}});
  table.TablePath = "/fixture/game.tbl";
  return table;
}

// Read as strings, this image gives a length byte of 0x5A = 90 at every step, so no string in it
// is empty and an empty block does empty one.
Bytes Image() { return Bytes(0x40010, 0x5A); }

struct MeterCase {
  const char* name;
  bool image;
  bool table;
  std::string script;
  std::string text;
};

void PrintTo(const MeterCase& c, std::ostream* os) { *os << c.name; }

class RoomMeterTest : public testing::TestWithParam<MeterCase> {};

TEST_P(RoomMeterTest, SaysTheRoomLeftOrWhyThereIsNone) {
  const MeterCase& c = GetParam();
  RomImage rom;
  if (c.image) rom = test::LoadedImage(Image());
  CharTable table = c.table ? Table() : CharTable();
  const RoomMeasure measure = MeasureRoom(rom, table, EncodeIndex(table), std::nullopt, c.script);
  EXPECT_EQ(RoomMeterText(measure), c.text);
  if (c.image) {
    EXPECT_TRUE(rom.Buffers->RomData == Image()) << "the image was written";
  }
  EXPECT_FALSE(rom.RomModified);
}

const std::string kRegion = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomMeterTest,
    testing::Values(
        MeterCase{"NoImage", false, true, kRegion, "Room: no ROM image loaded"},
        MeterCase{"NoTable", true, false, kRegion, "Room: no table loaded"},
        MeterCase{"EmptyText", true, true, "", "Room: the view holds no script"},
        // What the insertion would say of it: text outside a block, and no
        // .TEXT block at all.
        MeterCase{"NoScript", true, true, "Hello\r\n",
                  "Room: the view holds no script, 1 error, 1 warning"},
        MeterCase{"NoEndText", true, true, ".START-TEXT = $2F07D\r\n.TEXT\r\nA\r\n.ENDT\r\n",
                  "Room: the view holds no script, 1 error"},
        // A script without a .TEXT block: a warning.
        MeterCase{"EmptyRegion", true, true, kRegion, "Room: 3026 of 3026 bytes left, 1 warning"},
        // 1 + 3 and 1 + 0 bytes; the empty block empties a string of the
        // image: a warning.
        MeterCase{"TwoStrings", true, true,
                  kRegion + ".TEXT\r\nABing\r\n.ENDT\r\n.TEXT\r\n.ENDT\r\n",
                  "Room: 3021 of 3026 bytes left, 1 warning"},
        // Six bytes where four fit: counted past the failure.
        MeterCase{
            "Over", true, true,
            ".START-TEXT = $2F07D\r\n.END-TEXT = $2F082\r\n.TEXT\r\nAB\r\n.TEXT\r\nBA\r\n.ENDT\r\n",
            "Room: 2 bytes over, 1 error"},
        MeterCase{
            "OneOver", true, true,
            ".START-TEXT = $2F07D\r\n.END-TEXT = $2F082\r\n.TEXT\r\nAB\r\n.TEXT\r\nB\r\n.ENDT\r\n",
            "Room: 1 byte over, 1 error"},
        // A character without a match counts no byte, and the rest is measured.
        MeterCase{"UnmatchedCharacter", true, true,
                  kRegion + ".TEXT\r\nA~B\r\n.TEXT\r\nA\r\n.ENDT\r\n",
                  "Room: 3020 of 3026 bytes left (counting 1 byte the table lacks as it stands), "
                  "1 error"},
        // Refusals that no line shows by itself: a region read as offset 2,
        // inside the iNES header; a pointer slot inside the header.
        MeterCase{"StartTextWithoutDollar", true, true,
                  ".START-TEXT = 2F07D\r\n.END-TEXT = $2FC50\r\n.TEXT\r\nAB\r\n.ENDT\r\n",
                  "Room: 195658 of 195661 bytes left, 1 error, 1 warning"},
        MeterCase{
            "PointerListInTheHeader", true, true,
            kRegion +
                ".PTRLIST = $0005\r\n.POINTER _Label_A\r\n_Label_A:\r\n.TEXT\r\nAB\r\n.ENDT\r\n",
            "Room: 3023 of 3026 bytes left, 1 error"}),
    test::CaseName());

TEST(StringLengthAtLine, GivesTheStringWhoseBlockHoldsTheLine) {
  RomImage rom = test::LoadedImage(Image());
  const CharTable table = Table();
  // Lines: 3 .TEXT, 4 AB, 5 ing, 6 .ENDT, 7 empty, 8 label, 9 .TEXT, 10 A,
  // 11 .TEXT (no .ENDT before it), 12 empty, 13 B.
  const std::string script =
      kRegion + ".TEXT\r\nAB\r\ning\r\n.ENDT\r\n\r\n_Label_x:\r\n.TEXT\r\nA\r\n.TEXT\r\n\r\nB\r\n";
  const RoomMeasure measure = MeasureRoom(rom, table, EncodeIndex(table), std::nullopt, script);
  // Indexed by line number counted from one, with 0 and 14 outside the script. A block runs from
  // .TEXT through .ENDT, or up to the next .TEXT if it has none; "AB" and "ing" together give 3.
  const std::optional<int> expected[] = {std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         3,
                                         3,
                                         3,
                                         3,
                                         std::nullopt,
                                         std::nullopt,
                                         1,
                                         1,
                                         1,
                                         1,
                                         1,
                                         std::nullopt};
  for (std::int64_t line = 0; line < 15; ++line) {
    EXPECT_EQ(StringLengthAtLine(measure.report, line), expected[line]) << "line " << line;
  }
}

TEST(CountEmptiedStrings, PairsTheStringsWithTheImagesInOrder) {
  Bytes image = Image();
  // The region holds strings of 2, 0, 3 and 1 bytes, then the region ends.
  const Bytes region = {0x02, 1, 2, 0x00, 0x03, 1, 2, 3, 0x01, 1};
  std::copy(region.begin(), region.end(), image.begin() + 0x2F07D);
  InsertFileReport report;
  // The four strings fill 10 bytes; the eleventh, at EndOffset - 1, holds 0x5A and is not to be
  // read as a fifth length.
  report.EndOffset = 0x2F07D + 11;
  // Written: empty, empty, empty, 5 bytes, empty (beyond the region).
  report.strings = {{0x2F07D, 0, "", 0, 0},
                    {0x2F07E, 0, "", 0, 0},
                    {0x2F07F, 0, "", 0, 0},
                    {0x2F080, 5, "", 0, 0},
                    {0x2F086, 0, "", 0, 0}};
  // Pairing goes by order, not offset: lengths 2, 0, 3, 1 meet 0, 0, 0, 5, and only the first and
  // third lose their text.
  EXPECT_EQ(CountEmptiedStrings(image, report), 2);
  report.strings.resize(0);
  EXPECT_EQ(CountEmptiedStrings(image, report), 0);
}

}  // namespace
}  // namespace h4
