#include "insert/line_encoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "insert/write_room.h"

namespace h4 {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of a raw code: the digits after "[$", at most two characters.
std::uint8_t RawCodeByte(std::string_view digits) {
  std::size_t p = 0;
  while (p < digits.size() && IsSpace(digits[p])) ++p;
  bool negative = false;
  if (p < digits.size() && (digits[p] == '+' || digits[p] == '-')) {
    negative = digits[p] == '-';
    ++p;
  }
  unsigned value = 0;
  for (; p < digits.size() && HexDigit(digits[p]) >= 0; ++p) {
    value = value * 16 + static_cast<unsigned>(HexDigit(digits[p]));
  }
  return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

std::vector<EntryTrie::Entry> EncodeEntries(const CharTable& table, bool bracketedOnly) {
  std::vector<EntryTrie::Entry> entries;
  for (int i = 0; i < kTableEntries; ++i) {
    const std::string& text = table.EncodeTable[static_cast<std::size_t>(i)];
    if (text.empty() || (bracketedOnly && text[0] != '[')) continue;
    entries.push_back({i, text});
  }
  return entries;
}

}  // namespace

EncodeIndex::EncodeIndex(const CharTable& table)
    : bracketed_(EntryTrie::LetterCase::kIgnoreAtoZ, EncodeEntries(table, true)),
      multi_(EntryTrie::LetterCase::kExact, EncodeEntries(table, false)) {
  single_.fill(-1);
  // Downwards, so the lowest index of a character is the one that stays.
  for (int i = kTableEntries - 1; i >= 0; --i) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(i)];
    if (text.size() == 1)
      single_[static_cast<unsigned char>(text[0])] = static_cast<std::int16_t>(i);
  }
}

int EncodeTextLine(std::string_view line, RomImage& rom, std::int32_t& WritePos,
                   std::uint8_t& LengthByte, std::int64_t lineNumber, std::int32_t EndOffset,
                   const EncodeIndex& index, WindowLayer& window) {
  // Below this offset a byte passes both the room check and the image check,
  // so the checks (and their reports) run in full only near the limits.
  const std::int64_t clearBelow =
      std::min<std::int64_t>(std::int64_t{EndOffset} - 1, WritableImageSize(rom));

  std::size_t p = 0;
  while (p < line.size()) {
    if (WritePos < 0 || WritePos >= clearBelow || LengthByte >= kMaxStringBytes) {
      if (CheckWriteRoom(std::int64_t{WritePos} + 1, lineNumber, EndOffset, window) != 0) {
        return -1;
      }
      if (CheckWriteInImage(WritePos, lineNumber, rom, window) != 0) return -1;
      if (LengthByte >= kMaxStringBytes) {
        ReportInsertError(window, lineNumber, "String longer than 255 bytes.");
        return -1;
      }
    }

    const std::string_view rest = line.substr(p);
    int byte = -1;
    std::size_t consumed = 0;
    if (rest.starts_with("[$")) {
      byte = RawCodeByte(rest.substr(2, 2));
      consumed = 5;
    } else {
      EntryTrie::Match match;
      if (rest[0] == '[') match = index.MatchBracketed(rest);
      if (match.index < 0) match = index.MatchMulti(rest);
      if (match.index >= 0) {
        byte = match.index;
        consumed = match.length;
      } else {
        byte = index.MatchSingle(rest[0]);
        consumed = 1;
      }
    }
    if (byte < 0) {
      window.AppendLog("Insertion Error: 'STRING [" + std::string(line) + "]'.");
      window.AppendLog("No match for for character '" + std::string(1, rest[0]) + "'.");
      return -1;
    }

    rom.Buffers->RomData[static_cast<std::size_t>(WritePos)] = static_cast<std::uint8_t>(byte);
    ++WritePos;
    ++LengthByte;
    p += consumed;
  }
  rom.RomModified = true;
  return 0;
}

}  // namespace h4
