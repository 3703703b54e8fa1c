#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "insert/line_encoder.h"
#include "preview/preview_profile.h"
#include "table/char_table.h"

namespace h4 {

// A place in a script as an editor shows it: the line counted by line feeds
// from 1 and the column in bytes from 1 (as the insertion's warnings count).
struct ScriptPlace {
  std::int64_t line = 0;
  std::int64_t column = 0;

  friend auto operator<=>(const ScriptPlace&, const ScriptPlace&) = default;
};

// One text line of a block as the insertion reads it (trimmed), and where
// its first character stands in the script.
struct PreviewPiece {
  std::string text;
  ScriptPlace place;

  friend bool operator==(const PreviewPiece&, const PreviewPiece&) = default;
};

// What does not fit the game's box. Never a refusal: the text is inserted
// as written.
enum class FitWarningKind {
  kWordLongerThanLine,  // the game breaks the word inside
  kTooManyPages,        // more pages than the profile allows (or, cut, more than one box)
  kNoTile,              // a character the font has no tile for
  kNoWidth,             // a control code the profile gives no width
};

struct FitWarning {
  FitWarningKind kind = FitWarningKind::kNoTile;
  // Where it begins in the script.
  ScriptPlace place;
  // In words, beginning in lower case, no full stop.
  std::string what;
  // Where the preview shows it: the page and its cell (tile column and
  // line); page -1 when it is on no page drawn (text cut off).
  int page = -1;
  int cellColumn = 0;
  int cellLine = 0;

  friend bool operator==(const FitWarning&, const FitWarning&) = default;
};

// One box of a string as the game draws it.
struct PreviewPage {
  // The box's inside, 8 pixels a tile: columns * 8 by lines * 8 pixels.
  int width = 0;
  int height = 0;
  // Pixel values 0 to 3 (the profile's colours), row by row.
  std::vector<std::uint8_t> pixels;
  // Where the page's first character stands in the script (the string's
  // first line for an empty string).
  ScriptPlace start;
  // For each tile cell (line by line), the place of the character drawn
  // there; line 0 for a cell left blank.
  std::vector<ScriptPlace> cells;
};

struct PreviewDrawing {
  std::vector<PreviewPage> pages;
  std::vector<FitWarning> warnings;  // in the order of their place
};

// Draws strings as the game does, through one profile, table and image.
// Build it once for the three (it reads the font out of the image and
// settles what each code draws); it keeps no reference to them.
class TextPreview {
 public:
  TextPreview(const PreviewProfile& profile, const CharTable& table,
              std::span<const std::uint8_t> image);

  // The pages of the string whose block holds `pieces` (its text lines, in
  // order: their bytes join with nothing between them), encoded as the
  // insertion encodes them through `index` (built from the same table); a
  // character the table cannot encode is left out, as it writes no byte.
  // `first` is the place of an empty string's page.
  PreviewDrawing Draw(const std::vector<PreviewPiece>& pieces, const EncodeIndex& index,
                      ScriptPlace first = {}) const;

  const PreviewProfile& Profile() const { return profile_; }

  // How many of the font's tiles lie inside the image (the profile's font
  // may run past its end).
  int TilesInImage() const { return tilesInImage_; }

  // What one code draws, settled once: glyphs (a tile each, -1 for a cell
  // left blank), or a break.
  struct Glyph {
    int tile = -1;
    bool blank = false;    // a blank between words
    bool missing = false;  // the font has no tile for it: drawn as unknown
    std::string character;
  };
  struct CodeDrawing {
    enum class Kind { kGlyphs, kLineBreak, kPageBreak };
    Kind kind = Kind::kGlyphs;
    std::vector<Glyph> glyphs;
    bool noWidth = false;  // a bracketed control code without a width
  };

 private:
  PreviewProfile profile_;
  std::array<CodeDrawing, kTableEntries> codes_;
  std::array<std::string, kTableEntries> texts_;
  // The font's tiles, 64 pixel values each, from profile.fontFirst on.
  std::vector<std::array<std::uint8_t, 64>> tiles_;
  int tilesInImage_ = 0;
};

// Tiles of the image drawn 16 a row from file offset `offset` on (`bits` a
// pixel, as a profile's font-bits): `rows` rows of 16 tiles, pixel values 0
// to 3; bytes past the image's end draw as 0. For finding a font's place.
struct TileSheet {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
TileSheet DrawTileSheet(std::span<const std::uint8_t> image, std::int64_t offset, int bits,
                        int rows);

}  // namespace h4
