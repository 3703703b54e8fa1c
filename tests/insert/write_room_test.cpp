/*
 * Pins down when an insertion may write a byte and what the Log says when it may not. One group of
 * cases checks a position against the end of the text region, another an offset against the bytes
 * the image holds. Each test starts with a fresh ScriptedWindow, whose Log lines show what was
 * reported. A refusal returns -1 and logs two lines, the error with its line number and the advice
 * to revise; an allowed write returns 0 and logs nothing.
 */
#include "insert/write_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/scripted_window.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using Lines = std::vector<std::string>;

// Log lines are compared whole, so the leading spaces and the trailing one count.
constexpr char kRevise[] = "              Revise the script and try again. ";

struct RoomCase {
  const char* name;
  // Wider than EndOffset, so that a case can hold INT32_MAX + 1.
  std::int64_t position;
  std::int32_t EndOffset;
  // Counted from 0, while the Log counts from 1: 12 is reported as [13]. 2147483647 must give
  // [2147483648], which a signed 32-bit sum cannot hold.
  std::int64_t lineNumber;
  int result;
  Lines log;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class CheckWriteRoomTest : public testing::TestWithParam<RoomCase> {};

TEST_P(CheckWriteRoomTest, AllowsOrReports) {
  const RoomCase& c = GetParam();
  ScriptedWindow window;
  // The line number comes before the end offset here, unlike in RoomCase. Both are integers, so
  // swapped arguments would still compile.
  EXPECT_EQ(CheckWriteRoom(c.position, c.lineNumber, c.EndOffset, window), c.result)
      << std::hex << "position 0x" << c.position << ", EndOffset 0x" << c.EndOffset;
  EXPECT_EQ(window.LogLines(), c.log);
}

Lines NoRoom(const std::string& bracket) {
  return {bracket + " Insert Error: Maximum position reached with data remaining. ", kRevise};
}

// EndOffset is the first position refused: with 0x103, position 0x102 passes and 0x103 fails. By
// the same comparison an EndOffset of -1 refuses -1 but lets -2 through.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckWriteRoomTest,
    testing::Values(RoomCase{"LastPositionBeforeEnd", 0x2FC4F, 0x2FC50, 12, 0, {}},
                    RoomCase{"PositionAtEnd", 0x2FC50, 0x2FC50, 12, -1, NoRoom("[13]")},
                    RoomCase{"PositionPastEnd", 0x30000, 0x2FC50, 0, -1, NoRoom("[1]")},
                    RoomCase{"ThreeByteRegionSecondByte", 0x102, 0x103, 6, 0, {}},
                    RoomCase{"ThreeByteRegionThirdByte", 0x103, 0x103, 6, -1, NoRoom("[7]")},
                    // No .END-TEXT yet: every position of the image fails.
                    RoomCase{"NoEndOffsetPositionOne", 1, -1, 4, -1, NoRoom("[5]")},
                    RoomCase{"NoEndOffsetPositionZero", 0, -1, 4, -1, NoRoom("[5]")},
                    RoomCase{"NoEndOffsetPositionMinusOne", -1, -1, 4, -1, NoRoom("[5]")},
                    RoomCase{"NoEndOffsetPositionMinusTwo", -2, -1, 4, 0, {}},
                    // WritePos + 1 past the 32-bit range does not wrap round to pass.
                    RoomCase{"PositionBeyond32Bits", std::int64_t{INT32_MAX} + 1, INT32_MAX, 0, -1,
                             NoRoom("[1]")},
                    RoomCase{"LargeLineNumber", 5, 5, 2147483647, -1, NoRoom("[2147483648]")}),
    test::CaseName());

struct ImageCase {
  const char* name;
  std::int64_t offset;
  int result;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class CheckWriteInImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(CheckWriteInImageTest, AllowsOnlyBytesOfTheImage) {
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(0x40), "/game.nes");
  ScriptedWindow window;
  EXPECT_EQ(CheckWriteInImage(GetParam().offset, 9, rom, window), GetParam().result)
      << std::hex << "offset 0x" << GetParam().offset;
  const Lines failed = {"[10] Insert Error: Write position outside the ROM image.", kRevise};
  EXPECT_EQ(window.LogLines(), GetParam().result == 0 ? Lines{} : failed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckWriteInImageTest,
    testing::Values(ImageCase{"FirstByte", 0, 0}, ImageCase{"LastByte", 0x3F, 0},
                    ImageCase{"JustPastEnd", 0x40, -1}, ImageCase{"FarPastEnd", 0x2FC4E, -1},
                    ImageCase{"MinusOne", -1, -1}, ImageCase{"MostNegative", INT32_MIN, -1}),
    test::CaseName());

// RomSize claims 0x40 bytes, yet without Buffers even offset 0 must be refused.
TEST(CheckWriteInImage, ImageWithoutBuffersHoldsNoByte) {
  RomImage rom;
  rom.RomPath = "/game.nes";
  rom.RomSize = 0x40;
  ScriptedWindow window;
  EXPECT_EQ(CheckWriteInImage(0, 0, rom, window), -1);
  EXPECT_EQ(window.LogLines().size(), 2u);
}

TEST(CheckWriteInImage, SizeAboveBufferIsBoundedByBuffer) {
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(0x40), "/game.nes");
  rom.RomSize = 0x80;  // more than the buffer holds
  ScriptedWindow window;
  EXPECT_EQ(CheckWriteInImage(0x3F, 0, rom, window), 0);
  // Below RomSize, but one past the last byte of the buffer.
  EXPECT_EQ(CheckWriteInImage(0x40, 0, rom, window), -1);
}

TEST(ReportInsertError, AppendsReasonAndRevise) {
  ScriptedWindow window;
  ReportInsertError(window, 0, "Pointer slot outside the ROM image.");
  EXPECT_EQ(window.LogLines(),
            (Lines{"[1] Insert Error: Pointer slot outside the ROM image.", kRevise}));
}

}  // namespace
}  // namespace h4
