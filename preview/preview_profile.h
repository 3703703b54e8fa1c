#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace h4 {

// How a game draws its text, for the preview: where its font lies in the
// image, how a code picks its tile, the text box and what happens at its
// edges. Read from a profile file (NAME.h4preview).
struct PreviewProfile {
  // The font: its first tile's file offset in the image, the bits a pixel
  // (2: NES tiles, 16 bytes a tile, two planes; 1: 8 bytes a tile, a lit
  // pixel is colour 1, as a game that keeps its font packed and expands it
  // into the pattern table), the tile number (code) of that first tile and
  // how many tiles the font has.
  std::int64_t fontOffset = -1;
  int fontBits = 2;
  int fontFirst = 0;
  int fontTiles = 256;
  // The tile a code without text is drawn with; -1: none (drawn blank).
  int unknownTile = -1;
  // Codes drawn with another tile than their own number, text or not.
  std::map<int, int> codeTiles;
  // Characters of the table's texts drawn with a tile of their own where
  // the table has no single-character entry for them (by default a
  // character's tile is its own character code). A character is its bytes
  // as the table writes it (one byte, or one UTF-8 sequence).
  std::map<std::string, int> charTiles;

  // The box: tiles a line, lines a page.
  int columns = 0;
  int lines = 0;
  enum class Wrap { kWords, kColumn };
  Wrap wrap = Wrap::kWords;
  enum class Full { kNewPage, kCut };
  Full full = Full::kNewPage;
  // The most pages a string may take; 0: no limit.
  int maxPages = 0;

  // Control codes.
  std::vector<int> lineBreaks;
  std::vector<int> pageBreaks;
  // A code that draws a name (or a number), and how many tiles it takes.
  std::map<int, int> nameWidths;

  // The colours of the pixel values 0 to 3, as 0xRRGGBB.
  std::array<std::uint32_t, 4> colours = {0x000000, 0xFCFCFC, 0xA4A4A4, 0x545454};

  friend bool operator==(const PreviewProfile&, const PreviewProfile&) = default;
};

// What came of reading a profile: the profile, or each error named by file
// and line ("NAME:LINE: what").
struct PreviewProfileRead {
  std::optional<PreviewProfile> profile;
  std::vector<std::string> errors;
};

// Reads a profile's text (UTF-8, one "key = value" a line, "#" begins a
// comment, blank lines skipped). `name` is the file as the user gave it, for
// the errors. Unknown keys, numbers that do not read, values out of range and
// a missing font-offset, columns or lines are errors; the profile is given
// only when there is none.
PreviewProfileRead ReadPreviewProfile(std::string_view text, std::string_view name);

// The profile as a file's text, which ReadPreviewProfile reads back as the
// same profile.
std::string PreviewProfileText(const PreviewProfile& profile);

}  // namespace h4
