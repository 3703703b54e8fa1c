#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace h4::fuzz {

// A plain, slow reading of the rules for text files (table files and
// scripts), written apart from the program's reader so the two can be
// compared: the bytes up to the first 0x1A, every carriage return dropped,
// then cut into reads of at most 254 characters, a line feed ending a read and
// counting as one of its characters. A read of 254 characters that no line
// feed ends goes on when the text has more and the next character is not a
// line feed.
struct ModelPiece {
  std::string text;
  bool lineFeed = false;
  bool lineGoesOn = false;
  bool operator==(const ModelPiece&) const = default;
};

// The bytes the reader sees: everything before the first 0x1A, carriage
// returns removed.
std::string CleanText(std::span<const std::uint8_t> bytes);

std::vector<ModelPiece> SplitTextFile(std::span<const std::uint8_t> bytes);

// The byte-order marks of table files and scripts: a file that begins with FF
// FE or FE FF is UTF-16 text and is refused; otherwise its text is what
// follows EF BB BF when it begins with those three bytes, else all of it.
bool IsUtf16File(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> AfterUtf8Mark(std::span<const std::uint8_t> bytes);

// The two tables a table file gives, by the rules for table files, computed
// from the pieces of SplitTextFile with the C library's strtol for the index;
// both empty for a UTF-16 file.
struct ModelTable {
  std::array<std::string, 256> decode;
  std::array<std::string, 256> encode;
};

ModelTable LoadModelTable(std::span<const std::uint8_t> bytes);

}  // namespace h4::fuzz
