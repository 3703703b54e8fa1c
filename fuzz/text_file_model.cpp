/*
 * Computes the expected reading of a text file in whole-buffer passes: clean the bytes, cut them
 * into pieces, then parse each piece as a table entry. The fuzz targets compare the results with
 * the program's readers, so a rule changed on one side must change on the other.
 */
#include "fuzz/text_file_model.h"

#include <cstdlib>

namespace h4::fuzz {

std::string CleanText(std::span<const std::uint8_t> bytes) {
  std::string clean;
  for (const std::uint8_t b : bytes) {
    if (b == 0x1A) break;
    if (b != '\r') clean.push_back(static_cast<char>(b));
  }
  return clean;
}

std::vector<ModelPiece> SplitTextFile(std::span<const std::uint8_t> bytes) {
  const std::string clean = CleanText(bytes);
  std::vector<ModelPiece> pieces;
  std::size_t start = 0;
  while (start < clean.size()) {
    const std::size_t lf = clean.find('\n', start);
    // A read ends at its line feed if one lies within 254 characters.
    if (lf != std::string::npos && lf - start + 1 <= 254) {
      pieces.push_back({clean.substr(start, lf - start), true, false});
      start = lf + 1;
    } else {
      // 254 characters and then a line feed give a full piece with lineGoesOn false, then an empty
      // piece that takes the line feed.
      const std::size_t next = start + 254;
      pieces.push_back(
          {clean.substr(start, 254), false, next < clean.size() && clean[next] != '\n'});
      start = next;
    }
  }
  return pieces;
}

bool IsUtf16File(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

std::span<const std::uint8_t> AfterUtf8Mark(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return bytes.subspan(3);
  }
  return bytes;
}

ModelTable LoadModelTable(std::span<const std::uint8_t> bytes) {
  ModelTable table;
  if (IsUtf16File(bytes)) return table;
  for (const ModelPiece& piece : SplitTextFile(AfterUtf8Mark(bytes))) {
    const std::string& line = piece.text;
    if (line.size() < 3 || line[2] != '=') continue;
    const std::string field = line.substr(0, 2);
    // strtol stops at the first non-hex character, so "4G" gives 4 and "G1" gives 0; "-1" gives
    // -1, which the range check skips.
    const long index = std::strtol(field.c_str(), nullptr, 16);
    if (index < 0 || index > 255) continue;
    const std::string text(line.c_str() + 3);  // up to the first zero byte
    // A shorter text replaces only decode: "41=ab" then "41=c" leaves encode "ab" and decode "c".
    if (text.size() > 1) table.encode[static_cast<std::size_t>(index)] = text;
    table.decode[static_cast<std::size_t>(index)] = text;
  }
  return table;
}

}  // namespace h4::fuzz
