/*
 * Fills the first blocks of a decoded script, then checks the image made from it and the template
 * decoded from that image. The expected bytes, pointers and labels are written out by hand and
 * must agree with one another: a change to a fill text moves the later addresses in all of them.
 * Both checks return text that names each difference, and an empty result means a match.
 */
#include "support/cycle_fixture.h"

#include <cstdio>

#include "support/text_bank_fixture.h"

namespace h4::test {

namespace {

// Matched byte for byte, CR LF included, so a template with other line ends is returned unfilled.
constexpr std::string_view kEmptyBlock = ".TEXT\r\n\r\n.ENDT\r\n";

// Pointers after the insertion: the first two strings keep their place,
// every later one moved one byte down.
const std::uint16_t kPointersAfter[] = {0xB06D, 0xB074, 0xB09F, 0xB0C2, 0xB0FF, 0xB17F,
                                        0xB1FF, 0xB2FF, 0xB3FF, 0xB4FF, 0xB6A1};

// Four digits and the terminator fit because the callers pass 16-bit values.
std::string Hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value);
  return buffer;
}

}  // namespace

std::string FillSampleBlocks(std::string_view templateText) {
  std::string text(templateText);
  std::size_t at = 0;
  for (const std::string_view fill : {"BABA", "ing"}) {
    at = text.find(kEmptyBlock, at);
    if (at == std::string::npos) return text;
    const std::string block = ".TEXT\r\n" + std::string(fill) + "\r\n.ENDT\r\n";
    text.replace(at, kEmptyBlock.size(), block);
    // Moving past the filled block sends the next fill to the following one. The third block is
    // never touched, which is how its string becomes empty.
    at += block.size();
  }
  return text;
}

std::string FilledSampleImageDifferences(const std::vector<std::uint8_t>& image) {
  std::string out;
  const auto expect = [&](std::size_t offset, std::uint8_t value) {
    // Checked before the read, so a short image gives a report instead of a read past its end.
    if (offset >= image.size()) {
      out += "image too short\n";
      return;
    }
    if (image[offset] == value) return;
    char line[64];
    std::snprintf(line, sizeof line, "0x%05zX: %02X, expected %02X\n", offset, image[offset],
                  value);
    out += line;
  };
  // 04 B A B A | 01 ing | 00 | then strings of length 0.
  const std::uint8_t strings[] = {0x04, 0x0B, 0x0A, 0x0B, 0x0A, 0x01, 0x24, 0x00, 0x00, 0x00};
  // A length byte leads each string. The first takes 1 + 4 bytes from 0xB06D, so the string
  // without a pointer starts at 0xB072. That takes 1 + 1, so pointer 1 leads to 0xB074, as in the
  // table above.
  for (std::size_t i = 0; i < sizeof strings; ++i) expect(BankFileOffset(0xB06D) + i, strings[i]);
  for (int n = 0; n < 11; ++n) {
    // Slots are two bytes wide, low byte first: 0xB06D is stored as 6D B0. The eleven end at
    // 0x2F07C.
    const std::size_t slot = 0x2F067 + 2 * static_cast<std::size_t>(n);
    expect(slot, static_cast<std::uint8_t>(kPointersAfter[n] & 0xFF));
    expect(slot + 1, static_cast<std::uint8_t>(kPointersAfter[n] >> 8));
  }
  return out;
}

std::string FilledSampleTemplateDifferences(std::string_view templateText) {
  // The second piece begins with an empty line where the others have a label, so it is found only
  // if no label stands right above that string.
  std::vector<std::string> pieces = {
      "_Label_0000B06D:\r\n; [0000B06D], Length: 4\r\n; BABA\r\n.TEXT\r\n\r\n.ENDT\r\n",
      "\r\n\r\n; [0000B072], Length: 1\r\n; ing\r\n.TEXT\r\n\r\n.ENDT\r\n",
      "_Label_0000B074:\r\n; [0000B074], Length: 0\r\n; \r\n.TEXT\r\n\r\n.ENDT\r\n",
  };
  // Each pointer must show up both as a .POINTER line and as a label with its own address right
  // below it.
  for (const std::uint16_t pointer : kPointersAfter) {
    pieces.push_back(".POINTER _Label_0000" + Hex4(pointer) + "\r\n");
    pieces.push_back("_Label_0000" + Hex4(pointer) + ":\r\n; [0000" + Hex4(pointer) + "]");
  }
  std::string out;
  for (const std::string& piece : pieces) {
    // Only presence is tested, not order or number.
    if (templateText.find(piece) == std::string_view::npos) out += "missing: " + piece + "\n";
  }
  return out;
}

}  // namespace h4::test
