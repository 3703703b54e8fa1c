/*
 * Checks the script template text that BuildScriptTemplate makes from an image's text bank and a
 * character table. Most tests start from an image whose region holds only strings of length 0,
 * plant pointers and a few length-prefixed strings at CPU addresses, build, and compare the output
 * with text assembled by the Section and Declaration helpers. Others compare the sample bank byte
 * for byte, or look at what building does to the image's buffers. The builder writes its work data
 * into the RomImage it is given, so the state before and after a build matters as much as the
 * text.
 */
#include "decode/script_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/case_name.h"
#include "support/same_bytes.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::Bytes;
using test::FirstDifference;
using test::LoadedImage;
using test::PatternImage;
using test::PutBankBytes;
using test::SetPointers;
using test::TableOf;

// Eight uppercase digits with leading zeros, the form addresses take in labels and comments:
// 0xB06D gives "0000B06D".
std::string Hex8(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

// The search resumes one character after each match, so overlapping matches count too. The needle
// must not be empty.
std::size_t Count(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// The text that follows the pointer list's closing line.
std::string_view AfterPointerList(std::string_view text) {
  const std::size_t at = text.find("}\r\n");
  return at == std::string_view::npos ? std::string_view() : text.substr(at + 3);
}

// The expected text of one string, from its address comment to the blank lines after .ENDT. The
// .TEXT block is empty here because the decoded text appears only in the comment line above it.
// Sections can be joined directly, since each ends with the blank lines that separate it from the
// next.
std::string Section(unsigned address, unsigned length, std::string_view decoded) {
  return "; [" + Hex8(address) + "], Length: " + std::to_string(length) + "\r\n; " +
         std::string(decoded) + "\r\n.TEXT\r\n\r\n.ENDT\r\n\r\n\r\n";
}

// The label block that stands before a string some pointer targets. It opens with a line break of
// its own, so a labelled string has one more empty line above it than an unlabelled one.
std::string Declaration(unsigned address) {
  return "\r\n;#######################;\r\n; Declared List pointer ;\r\n"
         ";#######################;\r\n_Label_" +
         Hex8(address) + ":\r\n";
}

// Loads a fresh RomImage for each call, so marks and bank bytes left by an earlier build cannot
// reach this one.
std::string Build(const Bytes& image, const CharTable& table = CharTable()) {
  RomImage rom = LoadedImage(image);
  return BuildScriptTemplate(rom, table);
}

// An image whose region is all strings of length 0, with the pointers given.
Bytes EmptyStringsImage(const std::vector<std::uint16_t>& pointers, std::size_t size = 0x30010) {
  Bytes image = PatternImage(size);
  SetPointers(image, pointers);
  return image;
}

// Eleven pointers to 0x8000, where the walk through the region meets no string. They are listed
// but declare no label, which keeps the sections of a test free of declarations unless it sets a
// pointer itself.
const std::vector<std::uint16_t> kPointersBelowRegion(11, 0x8000);

// The sample bank, with and without its table, byte for byte.
struct SampleCase {
  const char* name;
  bool withTable;
};

// GoogleTest calls PrintTo to show a parameter in failure messages; for a struct without it or a
// stream operator, it prints raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) {
  *os << c.name << (c.withTable ? " (with the table)" : " (without a table)");
}

class SampleBankTest : public testing::TestWithParam<SampleCase> {};

// FirstDifference gives an empty string for equal texts, so a failure shows where they part
// instead of two whole templates.
TEST_P(SampleBankTest, GivesTheExpectedTemplate) {
  const bool withTable = GetParam().withTable;
  const std::string built =
      Build(test::SampleBankImage(), withTable ? test::SampleBankTable() : CharTable());
  const std::string expected =
      withTable ? test::SampleBankTemplateWithTable() : test::SampleBankTemplateWithoutTable();
  EXPECT_EQ(FirstDifference(built, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Tables, SampleBankTest,
                         testing::Values(SampleCase{"WithTable", true},
                                         SampleCase{"WithoutTable", false}),
                         test::CaseName());

TEST(ScriptTemplate, FillsTheWorkBuffersAndLeavesTheImageAlone) {
  const Bytes image = test::SampleBankImage();
  RomImage rom = LoadedImage(image);
  // Set beforehand to show that building leaves the flag as it found it.
  rom.RomModified = true;
  // Copies of both work buffers, needed because the build writes into them in place and the
  // entries outside its reach are compared with their earlier values.
  const ZeroedBytes cpuViewBefore = rom.Buffers->CpuView;
  const ZeroedBytes marksBefore = rom.Buffers->TargetMarks;

  BuildScriptTemplate(rom, test::SampleBankTable());

  EXPECT_TRUE(rom.RomModified);
  EXPECT_TRUE(test::SameBytes(rom.Buffers->RomData, image));
  EXPECT_EQ(rom.RomSize, 0x40010);

  const ZeroedBytes& marks = rom.Buffers->TargetMarks;
  ASSERT_EQ(marks.size(), image.size());
  // The sample's eleven pointer values, all different. Each one must leave a mark of 1 at the
  // index equal to its CPU address.
  const unsigned targets[] = {0xB06D, 0xB074, 0xB0A0, 0xB0C3, 0xB100, 0xB180,
                              0xB200, 0xB300, 0xB400, 0xB500, 0xB6A2};
  // One entry per CPU address, cleared and marked; past them, entries no
  // CPU address reaches, left as they were (decoding costs the same in an
  // image of any size).
  int wrong = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const bool target = std::find(std::begin(targets), std::end(targets), i) != std::end(targets);
    const int expected = i < kCpuAddresses ? (target ? 1 : 0) : marksBefore[i];
    // The counter grows on every mismatch, but only the first five are printed, so a broadly wrong
    // buffer does not flood the output. The final check on the count still fails for any mismatch.
    if (marks[i] != expected && ++wrong <= 5) {
      ADD_FAILURE() << std::hex << std::uppercase << "TargetMarks[0x" << i << "] = 0x"
                    << int{marks[i]} << ", expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);

  const ZeroedBytes& cpuView = rom.Buffers->CpuView;
  ASSERT_EQ(cpuView.size(), cpuViewBefore.size());
  wrong = 0;
  for (std::size_t a = 0; a < cpuView.size(); ++a) {
    // Only the 16 KiB window from 0x8000 to 0xBFFF is filled from the image; each byte comes from
    // the file offset that BankFileOffset gives for its address. Other addresses must keep what
    // they held.
    const bool inBank = a >= 0x8000 && a <= 0xBFFF;
    const std::uint8_t expected =
        inBank ? image[test::BankFileOffset(static_cast<std::uint16_t>(a))] : cpuViewBefore[a];
    if (cpuView[a] != expected && ++wrong <= 5) {
      // The braces turn the byte into an int, since a std::uint8_t would be streamed as a
      // character.
      ADD_FAILURE() << std::hex << std::uppercase << "CpuView[0x" << a << "] = 0x"
                    << int{cpuView[a]} << ", expected 0x" << int{expected};
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ScriptTemplate, StringOfLengthZeroHasAnEmptyCommentAndBlock) {
  std::vector<std::uint16_t> pointers = kPointersBelowRegion;
  pointers[0] = 0xB06D;
  Bytes image = EmptyStringsImage(pointers);
  // The string at 0xB06D takes just its length byte, 0. The next starts at 0xB06E with length 1
  // and code 0x0A, so the third starts at 0xB070.
  PutBankBytes(image, 0xB06E, {0x01, 0x0A});
  const std::string built = Build(image);
  EXPECT_NE(built.find(Declaration(0xB06D) + Section(0xB06D, 0, "") + Section(0xB06E, 1, "[$0A]") +
                       Section(0xB070, 0, "")),
            std::string::npos)
      << built.substr(0, 1200);
}

// Lengths print in decimal without leading zeros, and the next string starts
// right after the codes.
class LengthTest : public testing::TestWithParam<int> {};

// With length 10, the codes fill 0xB06E to 0xB077 and the next string starts at 0xB078. The two
// empty strings expected after it show that the walk went on from the right address.
TEST_P(LengthTest, PrintsTheLengthAndReadsThatManyCodes) {
  const int length = GetParam();
  Bytes image = EmptyStringsImage(kPointersBelowRegion);
  // One byte for the length and then the codes. The length is a single byte, so 255 is the largest
  // that fits.
  Bytes string(static_cast<std::size_t>(length) + 1, 0x41);
  string[0] = static_cast<std::uint8_t>(length);
  PutBankBytes(image, 0xB06D, string);
  std::string codes;
  for (int i = 0; i < length; ++i) codes += "[$41]";
  const unsigned next = 0xB06Du + 1u + static_cast<unsigned>(length);

  const std::string built = Build(image);
  const std::string expected = Section(0xB06D, static_cast<unsigned>(length), codes) +
                               Section(next, 0, "") + Section(next + 1, 0, "");
  // The two empty lines that follow the pointer list are checked apart, so the comparison can
  // start at the first section.
  EXPECT_TRUE(AfterPointerList(built).substr(0, 4).starts_with("\r\n\r\n"));
  EXPECT_EQ(FirstDifference(AfterPointerList(built).substr(4, expected.size()), expected), "");
}

INSTANTIATE_TEST_SUITE_P(Lengths, LengthTest, testing::Values(0, 1, 9, 10, 99, 100, 199, 200, 255),
                         [](const testing::TestParamInfo<int>& row) {
                           return "Length" + std::to_string(row.param);
                         });

TEST(ScriptTemplate, EqualPointersGiveEqualLinesAndOneDeclaration) {
  std::vector<std::uint16_t> pointers = kPointersBelowRegion;
  // Three entries now share 0xB070 and the other eight keep 0x8000, hence the counts 3 and 8. The
  // colon in the third search text tells a declaration from a .POINTER line.
  pointers[3] = pointers[4] = pointers[9] = 0xB070;
  const std::string built = Build(EmptyStringsImage(pointers));
  EXPECT_EQ(Count(built, ".POINTER _Label_0000B070\r\n"), 3u);
  EXPECT_EQ(Count(built, ".POINTER _Label_00008000\r\n"), 8u);
  EXPECT_EQ(Count(built, "_Label_0000B070:\r\n"), 1u);
  EXPECT_NE(built.find(Declaration(0xB070) + Section(0xB070, 0, "")), std::string::npos);
}

// A pointer is always listed; its label is declared only when the walk meets
// a string starting at its value.
struct PointerCase {
  const char* name;
  std::uint16_t value;
  bool declared;
};

void PrintTo(const PointerCase& c, std::ostream* os) {
  *os << c.name << " (pointer 0x" << std::hex << std::uppercase << c.value << std::dec
      << (c.declared ? ", declared)" : ", not declared)");
}

class PointerTargetTest : public testing::TestWithParam<PointerCase> {};

// The value under test replaces one of eleven pointers to 0xB06D. It therefore appears once in the
// list, except when it is 0xB06D itself and all eleven lines match.
TEST_P(PointerTargetTest, ListsThePointerAndDeclaresOnlyStringStarts) {
  const PointerCase& c = GetParam();
  std::vector<std::uint16_t> pointers(11, 0xB06D);
  pointers[5] = c.value;
  Bytes image = EmptyStringsImage(pointers);
  // Strings at 0xB06D (length 3) and 0xB071 (length 0), then more of length 0.
  PutBankBytes(image, 0xB06D, {0x03, 0x0A, 0x0B, 0x0C});
  // A string starting at 0xBC3E runs over the region's end up to 0xBC41.
  PutBankBytes(image, 0xBC3E, {0x03});

  const std::string built = Build(image);
  const std::string name = "_Label_" + Hex8(c.value);
  EXPECT_EQ(Count(built, ".POINTER " + name + "\r\n"), c.value == 0xB06D ? 11u : 1u);
  EXPECT_EQ(Count(built, name + ":\r\n"), c.declared ? 1u : 0u);
  if (c.declared) {
    EXPECT_NE(built.find(Declaration(c.value) + "; [" + Hex8(c.value) + "]"), std::string::npos);
  }
}

// The string at 0xB06D has length 3 and ends at 0xB070, so 0xB06F and 0xB070 lie inside it and
// 0xB071 is the next start. The one at 0xBC3E covers 0xBC3F to 0xBC41, so 0xBC3F is no start
// although it is still below the region's end at 0xBC40.
INSTANTIATE_TEST_SUITE_P(Values, PointerTargetTest,
                         testing::Values(PointerCase{"FirstString", 0xB06D, true},
                                         PointerCase{"SecondString", 0xB071, true},
                                         PointerCase{"InsideAString", 0xB06F, false},
                                         PointerCase{"LastByteOfAString", 0xB070, false},
                                         PointerCase{"LastStringOfRegion", 0xBC3E, true},
                                         PointerCase{"PastEndInsideLastString", 0xBC3F, false},
                                         PointerCase{"JustBelowRegion", 0xB06C, false},
                                         PointerCase{"PointerList", 0xB057, false},
                                         PointerCase{"Zero", 0x0000, false},
                                         PointerCase{"RegionEnd", 0xBC40, false},
                                         PointerCase{"BankEnd", 0xBFFF, false},
                                         PointerCase{"Highest", 0xFFFF, false}),
                         test::CaseName());

// The expected text is written out in full here rather than built by Section and Declaration, so
// the line breaks around the first string are checked independently of those helpers.
struct FirstStringCase {
  const char* name;
  std::uint16_t pointer;
  const char* afterPointerList;
};

void PrintTo(const FirstStringCase& c, std::ostream* os) {
  *os << c.name << " (pointer 0x" << std::hex << std::uppercase << c.pointer << std::dec << ")";
}

class FirstStringTest : public testing::TestWithParam<FirstStringCase> {};

TEST_P(FirstStringTest, EmptyLinesBeforeTheFirstString) {
  const FirstStringCase& c = GetParam();
  std::vector<std::uint16_t> pointers = kPointersBelowRegion;
  pointers[0] = c.pointer;
  const std::string built = Build(EmptyStringsImage(pointers));
  const std::string_view expected = c.afterPointerList;
  EXPECT_EQ(FirstDifference(AfterPointerList(built).substr(0, expected.size()), expected), "");
}

// With the label, two empty lines follow the list and the declaration adds a third. Without it,
// the first string comes right after the two, and the declaration for 0xB06E, the next string,
// follows its section.
INSTANTIATE_TEST_SUITE_P(
    Labels, FirstStringTest,
    testing::Values(FirstStringCase{"WithLabel", 0xB06D,
                                    "\r\n\r\n\r\n;#######################;\r\n"
                                    "; Declared List pointer ;\r\n;#######################;\r\n"
                                    "_Label_0000B06D:\r\n; [0000B06D], Length: 0\r\n; \r\n"},
                    FirstStringCase{"WithoutLabel", 0xB06E,
                                    "\r\n\r\n; [0000B06D], Length: 0\r\n; \r\n.TEXT\r\n\r\n"
                                    ".ENDT\r\n\r\n\r\n\r\n;#######################;\r\n"}),
    test::CaseName());

// The last string may start at 0xBC3F with length 255: it is decoded whole,
// from the bank bytes beyond the region, and ends the template.
TEST(ScriptTemplate, LastStringRunsPastTheRegionEnd) {
  std::vector<std::uint16_t> pointers = kPointersBelowRegion;
  pointers[10] = 0xBC3F;
  Bytes image = EmptyStringsImage(pointers);
  PutBankBytes(image, 0xBC3F, {0xFF});
  std::string codes;
  // The codes begin one byte after the length byte at 0xBC3F and end at 0xBC3F + 255 = 0xBD3E,
  // still inside the bank. Their values are the pattern's own bytes, read from the image by file
  // offset.
  for (unsigned a = 0xBC40; a <= 0xBD3E; ++a) {
    char raw[8];
    std::snprintf(raw, sizeof raw, "[$%02X]",
                  image[test::BankFileOffset(static_cast<std::uint16_t>(a))]);
    codes += raw;
  }
  const std::string built = Build(image);
  const std::string last =
      Section(0xBC3E, 0, "") + Declaration(0xBC3F) + Section(0xBC3F, 255, codes);
  // Stops the test if the output is too short, because the unsigned subtraction below would
  // otherwise wrap around.
  ASSERT_GE(built.size(), last.size());
  EXPECT_EQ(FirstDifference(std::string_view(built).substr(built.size() - last.size()), last), "");
  EXPECT_TRUE(built.ends_with(".ENDT\r\n\r\n\r\n"));
}

TEST(ScriptTemplate, StringEndingAtTheRegionEndIsTheLast) {
  Bytes image = EmptyStringsImage(kPointersBelowRegion);
  // Length 2 from 0xBC3D puts the last code at 0xBC3F. The next string would start at 0xBC40, the
  // region's end, so the walk stops there.
  PutBankBytes(image, 0xBC3D, {0x02, 0x0A, 0x0B});
  const std::string built = Build(image);
  EXPECT_TRUE(built.ends_with(Section(0xBC3C, 0, "") + Section(0xBC3D, 2, "[$0A][$0B]")))
      << built.substr(built.size() - 200);
}

// Table texts are copied whole and unchanged: several characters, blanks,
// bytes above 0x7F, even text that looks like a raw code. Codes without a
// text fall back to the raw form.
TEST(ScriptTemplate, TableTextsAreCopiedByteForByte) {
  Bytes image = EmptyStringsImage(kPointersBelowRegion);
  // Length 7, then the codes. 0x3F is the one without a table text and prints as [$3F]. 0x1A and
  // 0x1B meet as "e " and " t", so both blanks must survive. The text for 0xFF, [$00], stays as it
  // is and is not read again as code 0x00.
  PutBankBytes(image, 0xB06D, {0x07, 0x00, 0x1A, 0x1B, 0x80, 0xFF, 0x3F, 0x5B});
  const CharTable table = TableOf({{0x00, "<END>"},
                                   {0x1A, "e "},
                                   {0x1B, " t"},
                                   {0x80, "\xE9\xFF"},
                                   {0xFF, "[$00]"},
                                   {0x5B, ";"}});
  const std::string built = Build(image, table);
  EXPECT_NE(built.find(Section(0xB06D, 7, "<END>e  t\xE9\xFF[$00][$3F];")), std::string::npos);
}

TEST(ScriptTemplate, DependsOnlyOnTheCurrentImageAndTable) {
  // The sample points at 0xB06D and the second image does not. A mark left over from the first
  // build would put a label before the second image's first string. Both images have the same
  // size, so the work buffers still fit after the swap below.
  Bytes first = test::SampleBankImage();
  Bytes second = EmptyStringsImage(std::vector<std::uint16_t>(11, 0xB100), first.size());
  PutBankBytes(second, 0xB06D, {0x02, 0x24, 0x40});

  RomImage rom = LoadedImage(first);
  const std::string firstTemplate = BuildScriptTemplate(rom, test::SampleBankTable());
  // A second build from the same RomImage must match, although its work buffers are already
  // filled.
  EXPECT_EQ(FirstDifference(BuildScriptTemplate(rom, test::SampleBankTable()), firstTemplate), "");

  // The same buffers, now holding another image: nothing of the first shows.
  rom.Buffers->RomData = second;
  EXPECT_EQ(FirstDifference(BuildScriptTemplate(rom, CharTable()), Build(second)), "");
}

// The template is built only for an image that holds the text bank; anything
// else is refused before a byte is read or written.
struct RefusedCase {
  const char* name;
  std::size_t size;
  bool loaded;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name << " (" << c.size << " bytes, " << (c.loaded ? "loaded)" : "not loaded)");
}

class RefusedImageTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImageTest, ThrowsAndTouchesNothing) {
  const RefusedCase& c = GetParam();
  RomImage rom = LoadedImage(PatternImage(c.size));
  // Clearing the path leaves buffers of full size behind, so this case is refused for the missing
  // path alone and not for the size.
  if (!c.loaded) rom.RomPath.clear();
  const RomImage before = rom;
  EXPECT_THROW(BuildScriptTemplate(rom, test::SampleBankTable()), std::invalid_argument);
  EXPECT_TRUE(test::SameBytes(rom.Buffers->RomData, before.Buffers->RomData));
  EXPECT_EQ(rom.Buffers->CpuView, before.Buffers->CpuView);
  EXPECT_EQ(rom.Buffers->TargetMarks, before.Buffers->TargetMarks);
}

// 0x2F100 corresponds to CPU address 0xB0F0, past the first string but before the region's end.
// 0x3000F lacks just the byte for 0xBFFF: the whole bank must be there, not only the region.
INSTANTIATE_TEST_SUITE_P(Images, RefusedImageTest,
                         testing::Values(RefusedCase{"Empty", 0, true},
                                         RefusedCase{"HeaderOnly", 16, true},
                                         RefusedCase{"EndsInsideRegion", 0x2F100, true},
                                         RefusedCase{"OneByteShort", 0x3000F, true},
                                         RefusedCase{"PathOnly", 0x30010, false}),
                         test::CaseName());

// The reverse of the case with a cleared path: a path is set but there are no buffers, and the
// build must throw before using them.
TEST(ScriptTemplate, RefusesAnImageWithoutBuffers) {
  RomImage rom;
  rom.RomPath = "/fixture/game.nes";
  EXPECT_THROW(BuildScriptTemplate(rom, CharTable()), std::invalid_argument);
}

}  // namespace
}  // namespace h4
