#include "decode/script_template.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "common/hex_field.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

// The template's opening directives. Fixed text: the values are the text
// bank's region and pointer list written the way the script reader expects
// them, three blanks after .END-TEXT included.
constexpr std::string_view kHeader =
    ".START-TEXT = $0x2F07D\r\n"
    ".END-TEXT   = $0x2FC50\r\n"
    "\r\n"
    ";-------------------------;\r\n"
    "; Text block Pointer List ;\r\n"
    ";-------------------------;\r\n"
    ".PTRLIST = $2F067\r\n"
    "{\r\n";
constexpr std::string_view kPointerListEnd = "}\r\n\r\n\r\n";
constexpr std::string_view kDeclarationStart =
    "\r\n"
    ";#######################;\r\n"
    "; Declared List pointer ;\r\n"
    ";#######################;\r\n"
    "_Label_";
constexpr std::string_view kBlockStart = "\r\n.TEXT\r\n";
constexpr std::string_view kBlockEnd = ".ENDT\r\n\r\n\r\n";
// The template's block body: one empty line for the new text.
constexpr std::string_view kEmptyBody = "\r\n";

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends a CPU address or pointer value as 8 upper-case hexadecimal digits.
void AppendHex8(std::string& out, std::uint16_t value) {
  char digits[8] = {'0', '0', '0', '0'};
  for (int i = 7; i >= 4; --i) {
    digits[i] = kHexDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  out.append(digits, sizeof digits);
}

// Appends a length in decimal, without leading zeros.
void AppendDecimal(std::string& out, std::uint8_t value) {
  if (value >= 100) out.push_back(static_cast<char>('0' + value / 100));
  if (value >= 10) out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// Appends the text of one character code: its table text, or "[$HH]" when
// the table has none.
void AppendCode(std::string& out, std::uint8_t code, const CharTable& table) {
  const std::string& text = table.DecodeTable[code];
  if (!text.empty()) {
    out += text;
    return;
  }
  AppendRawCode(out, code);
}

}  // namespace

bool HoldsTextBank(const RomImage& rom) {
  if (!IsRomLoaded(rom)) return false;
  const RomBuffers& buffers = *rom.Buffers;
  return buffers.RomData.size() >= static_cast<std::size_t>(MinimumRomSize) &&
         buffers.CpuView.size() >= static_cast<std::size_t>(TextBankBase + TextBankSize) &&
         buffers.TargetMarks.size() >= kCpuAddresses;
}

std::string BuildScriptTemplate(RomImage& rom, const CharTable& table) {
  return BuildScriptWithBlocks(
      rom, table, [](std::string& out, std::span<const std::uint8_t>) { out += kEmptyBody; });
}

std::string BuildScriptWithBlocks(RomImage& rom, const CharTable& table,
                                  const BlockBodyWriter& writeBody, PastEndString pastEnd) {
  if (!HoldsTextBank(rom)) {
    throw std::invalid_argument("BuildScriptTemplate: the image does not hold the text bank");
  }
  const std::vector<std::uint8_t>& data = rom.Buffers->RomData;
  ZeroedBytes& cpuView = rom.Buffers->CpuView;
  ZeroedBytes& marks = rom.Buffers->TargetMarks;

  std::string out;
  // Room for a typical template (some 13 to 25 KiB for a region of short
  // strings), so that it is seldom copied while it grows.
  out.reserve(32 * 1024);
  out += kHeader;

  // The marks are indexed by 16-bit CPU address: only the first 64 KiB of
  // the buffer (which is as large as the image) is ever used, so only they
  // are cleared, whatever the image's size.
  std::fill_n(marks.begin(), kCpuAddresses, std::uint8_t{0});
  for (int n = 0; n < PointerCount; ++n) {
    const std::size_t slot = static_cast<std::size_t>(PointerListOffset + 2 * n);
    const auto pointer = static_cast<std::uint16_t>(data[slot] | data[slot + 1] << 8);
    out += ".POINTER _Label_";
    AppendHex8(out, pointer);
    out += "\r\n";
    marks[pointer] = 1;
  }
  out += kPointerListEnd;

  std::copy_n(data.begin() + TextBankOffset, TextBankSize, cpuView.begin() + TextBankBase);

  // The cursor is tested only before each string: the last string that
  // starts below TextEnd is decoded whole, at most up to 0xBC3F + 255 =
  // 0xBD3E, which still lies inside the copied bank.
  std::uint32_t a = TextStart;
  while (a < TextEnd) {
    const auto address = static_cast<std::uint16_t>(a);
    if (marks[address] != 0) {
      out += kDeclarationStart;
      AppendHex8(out, address);
      out += ":\r\n";
    }
    const std::uint8_t length = cpuView[a];
    out += "; [";
    AppendHex8(out, address);
    out += "], Length: ";
    AppendDecimal(out, length);
    out += "\r\n; ";
    ++a;
    const std::span<const std::uint8_t> codes(cpuView.data() + a, length);
    for (const std::uint8_t code : codes) AppendCode(out, code, table);
    // The string's last byte is at a + length - 1; the last one the
    // insertion writes is at TextEnd - 2.
    if (pastEnd == PastEndString::kLeaveOut && a + length > TextEnd - 1u) {
      out += "\r\n";
      out += kLeftOutComment;
      out += "\r\n\r\n\r\n";
      a += length;
      continue;
    }
    out += kBlockStart;
    writeBody(out, codes);
    out += kBlockEnd;
    a += length;
  }
  return out;
}

}  // namespace h4
