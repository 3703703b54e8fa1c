/*
 * Builds a sample image with a small text bank, the tables that go with it and the script template
 * expected from decoding it. PatternImage lays the background, the pointer and byte setters write
 * the bank over it, and SampleBankImage joins them into the common sample. SampleBankTemplate
 * spells out the matching script by hand, so the image's strings and pointers and the template's
 * text must change together. FirstDifference explains a mismatch between two such long texts.
 */
#include "support/text_bank_fixture.h"

#include <algorithm>
#include <cstdio>

namespace h4::test {

namespace {

// The text region as file offsets, its end exclusive. In bank addresses it runs from 0xB06D up to
// 0xBC40.
constexpr std::size_t kRegionOffset = 0x2F07D;
constexpr std::size_t kRegionEnd = 0x2FC50;
// Not zero, so code that counts on cleared buffers gives a visibly different result.
constexpr std::uint8_t kLeftover = 0xA5;

std::string Hex8(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char buffer[4];
    // Without the cast a signed char such as 0xE9 would widen to FFFFFFE9 and be cut to "FFF"; the
    // buffer holds two digits, a blank and the ending zero.
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
    out += buffer;
  }
  return out;
}

}  // namespace

Bytes PatternImage(std::size_t size) {
  Bytes image(size);
  // i * 7 alone repeats every 256 bytes; i / 256 shifts each page by one, so a read from the wrong
  // page shows. Offset 0x100 holds 4 and 0x200 holds 5.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 3);
  // Zeros read as strings of length 0. An image too small to hold the region keeps the plain
  // pattern.
  if (size >= kRegionEnd) std::fill(image.begin() + kRegionOffset, image.begin() + kRegionEnd, 0);
  if (size >= sizeof kInesSignature) {
    std::copy(std::begin(kInesSignature), std::end(kInesSignature), image.begin());
  }
  return image;
}

// Writes pointer n, counted from 0, low byte first: 0xB074 as pointer 1 puts 0x74 at 0x2F069 and
// 0xB0 at 0x2F06A. Pointer 10 ends right before the text region, so a higher n would write into
// the text. An image too small makes at() throw.
void SetPointer(Bytes& image, int n, std::uint16_t value) {
  const std::size_t slot = 0x2F067 + 2 * static_cast<std::size_t>(n);
  image.at(slot) = static_cast<std::uint8_t>(value & 0xFF);
  image.at(slot + 1) = static_cast<std::uint8_t>(value >> 8);
}

void SetPointers(Bytes& image, const std::vector<std::uint16_t>& values) {
  for (std::size_t n = 0; n < values.size(); ++n) SetPointer(image, static_cast<int>(n), values[n]);
}

// Address 0x8000 lies at file offset 0x2C010, so 0xB06D gives 0x306D + 0x2C010 = 0x2F07D, the
// region's start.
std::size_t BankFileOffset(std::uint16_t address) { return address - 0x8000u + 0x2C010u; }

// The whole range must lie inside the image, since the copy does not extend it.
void PutBankBytes(Bytes& image, std::uint16_t address, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(BankFileOffset(address)));
}

RomImage LoadedImage(Bytes data) {
  RomImage rom = LoadedRomImage(std::move(data), "/fixture/game.nes");
  std::fill(rom.Buffers->CpuView.begin(), rom.Buffers->CpuView.end(), kLeftover);
  std::fill(rom.Buffers->TargetMarks.begin(), rom.Buffers->TargetMarks.end(), kLeftover);
  return rom;
}

// Each text goes into DecodeTable, but only texts longer than one character go into EncodeTable:
// "ing" is in both, "A" in the first alone. The plain encoder finds single characters through
// DecodeTable.
CharTable TableOf(const std::vector<std::pair<std::uint8_t, std::string>>& entries) {
  CharTable table;
  for (const auto& [code, text] : entries) {
    table.DecodeTable[code] = text;
    if (text.size() > 1) table.EncodeTable[code] = text;
  }
  table.TablePath = "/fixture/game.tbl";
  return table;
}

Bytes SampleBankImage() {
  Bytes image = PatternImage(0x40010);
  SetPointers(image, {0xB06D, 0xB074, 0xB0A0, 0xB0C3, 0xB100, 0xB180, 0xB200, 0xB300, 0xB400,
                      0xB500, 0xB6A2});
  // Three strings, each a length byte and its content: 3 bytes at 0xB06D, 2 at 0xB071, which has
  // no pointer, and 1 at 0xB074. The zeros from 0xB076 on are empty strings, where pointers 2 to
  // 10 point.
  PutBankBytes(image, 0xB06D, {0x03, 0x0A, 0x0B, 0x40, 0x02, 0x24, 0x0A, 0x01, 0x0B});
  return image;
}

// 0x40 is left out on purpose of the sample: with no entry, it shows as [$40] in the template.
CharTable SampleBankTable() { return TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x24, "ing"}}); }

// The same three entries as SampleBankTable, as file text; the two must stay in step.
std::string SampleBankTableFile() { return "0A=A\r\n0B=B\r\n24=ing\r\n"; }

// The arguments are the shown contents of the three strings that are not empty; all the rest,
// lengths included, is the same with or without a table.
std::string SampleBankTemplate(std::string_view first, std::string_view second,
                               std::string_view third) {
  std::string text =
      ".START-TEXT = $0x2F07D\r\n"
      ".END-TEXT   = $0x2FC50\r\n"
      "\r\n"
      ";-------------------------;\r\n"
      "; Text block Pointer List ;\r\n"
      ";-------------------------;\r\n"
      ".PTRLIST = $2F067\r\n"
      "{\r\n"
      ".POINTER _Label_0000B06D\r\n"
      ".POINTER _Label_0000B074\r\n"
      ".POINTER _Label_0000B0A0\r\n"
      ".POINTER _Label_0000B0C3\r\n"
      ".POINTER _Label_0000B100\r\n"
      ".POINTER _Label_0000B180\r\n"
      ".POINTER _Label_0000B200\r\n"
      ".POINTER _Label_0000B300\r\n"
      ".POINTER _Label_0000B400\r\n"
      ".POINTER _Label_0000B500\r\n"
      ".POINTER _Label_0000B6A2\r\n"
      "}\r\n"
      "\r\n"
      "\r\n"
      "\r\n"
      ";#######################;\r\n"
      "; Declared List pointer ;\r\n"
      ";#######################;\r\n"
      "_Label_0000B06D:\r\n"
      "; [0000B06D], Length: 3\r\n"
      "; " +
      std::string(first) +
      "\r\n"
      ".TEXT\r\n"
      "\r\n"
      ".ENDT\r\n"
      "\r\n"
      "\r\n"
      "; [0000B071], Length: 2\r\n"
      "; " +
      std::string(second) +
      "\r\n"
      ".TEXT\r\n"
      "\r\n"
      ".ENDT\r\n"
      "\r\n"
      "\r\n"
      "\r\n"
      ";#######################;\r\n"
      "; Declared List pointer ;\r\n"
      ";#######################;\r\n"
      "_Label_0000B074:\r\n"
      "; [0000B074], Length: 1\r\n"
      "; " +
      std::string(third) +
      "\r\n"
      ".TEXT\r\n"
      "\r\n"
      ".ENDT\r\n"
      "\r\n"
      "\r\n";
  // The rest of the region: one string of length 0 at every address.
  const unsigned declared[] = {0xB0A0, 0xB0C3, 0xB100, 0xB180, 0xB200,
                               0xB300, 0xB400, 0xB500, 0xB6A2};
  // Starts right after the third string and stops at the region's end, which makes 0xBCA blocks.
  // The declared addresses repeat pointers 2 to 10 of SampleBankImage, and each gets a heading and
  // label before its block.
  for (unsigned a = 0xB076; a < 0xBC40; ++a) {
    if (std::find(std::begin(declared), std::end(declared), a) != std::end(declared)) {
      text +=
          "\r\n"
          ";#######################;\r\n"
          "; Declared List pointer ;\r\n"
          ";#######################;\r\n"
          "_Label_" +
          Hex8(a) + ":\r\n";
    }
    text += "; [" + Hex8(a) + "], Length: 0\r\n; \r\n.TEXT\r\n\r\n.ENDT\r\n\r\n\r\n";
  }
  return text;
}

std::string SampleBankTemplateWithTable() { return SampleBankTemplate("AB[$40]", "ingA", "B"); }

std::string SampleBankTemplateWithoutTable() {
  return SampleBankTemplate("[$0A][$0B][$40]", "[$24][$0A]", "[$0B]");
}

std::string FirstDifference(std::string_view actual, std::string_view expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  std::size_t at = 0;
  while (at < common && actual[at] == expected[at]) ++at;
  // Equal up to the shorter size is not enough: a text that is only the beginning of the other
  // still differs.
  if (at == common && actual.size() == expected.size()) return {};
  // Shows up to 16 bytes of context before the difference: one at 0x20 prints 40 bytes from 0x10.
  // The start stays within both texts, so substr cannot throw.
  const std::size_t from = at < 16 ? 0 : at - 16;
  char head[96];
  std::snprintf(head, sizeof head, "texts differ at byte 0x%zX (sizes 0x%zX, expected 0x%zX)\n", at,
                actual.size(), expected.size());
  return std::string(head) + "  actual:   " + Hex(actual.substr(from, 40)) +
         "\n  expected: " + Hex(expected.substr(from, 40)) + "\n  actual text:   \"" +
         std::string(actual.substr(from, 40)) + "\"\n  expected text: \"" +
         std::string(expected.substr(from, 40)) + "\"";
}

}  // namespace h4::test
