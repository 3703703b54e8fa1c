/*
 * Checks how text is laid out in a box and drawn as tiles, by reading the finished pixels back
 * into characters. FontImage gives each tile a pattern that holds its own number, TileAt recovers
 * that number from a cell, and PageLines turns whole pages into strings. DrawText ties these to a
 * table and a profile, and the table-driven tests compare its pages and warnings. Later tests call
 * the preview directly for script places, exact bit planes and a font cut short, and the last one
 * covers the tile sheet, which needs no table or profile.
 */
#include "preview/text_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/table_fixture.h"

namespace h4 {

// GoogleTest finds this through the namespace of FitWarning, so it has to stay in h4 and outside
// the unnamed namespace. Without it a failed comparison would not show the warnings field by
// field.
void PrintTo(const FitWarning& w, std::ostream* out) {
  *out << "{kind " << static_cast<int>(w.kind) << ", line " << w.place.line << ", column "
       << w.place.column << ", \"" << w.what << "\", page " << w.page << ", cell " << w.cellColumn
       << "," << w.cellLine << "}";
}

namespace {

constexpr std::int64_t kFontOffset = 0x100;

// An image whose font (2 bits a pixel, tiles 0x20 to 0x7F from kFontOffset)
// draws each tile so that it can be read back: every row's first plane is
// the tile's number, the second plane lights the first row alone.
std::vector<std::uint8_t> FontImage() {
  // The filler makes bytes outside the font differ from empty ones; the tile sheet test relies on
  // it at the image's end.
  std::vector<std::uint8_t> image(0x1000, 0xEE);
  for (int tile = 0x20; tile < 0x80; ++tile) {
    // A tile takes 16 bytes, eight rows of the first plane and then eight of the second. Tile 0x41
    // starts at 0x100 + 0x21 * 16 = 0x310.
    const std::size_t at = kFontOffset + static_cast<std::size_t>(tile - 0x20) * 16;
    for (int y = 0; y < 8; ++y) {
      image[at + y] = static_cast<std::uint8_t>(tile);
      // Lighting the second plane in row 0 gives each pixel there a value of 2 or 3, so even the
      // tile of a blank differs from a cell where nothing was drawn.
      image[at + 8 + y] = y == 0 ? 0xFF : 0x00;
    }
  }
  return image;
}

// Codes 0x20 to 0x7D stand for their own ASCII character. The further entries each serve a case:
// codes of several characters, one of them ending in a blank, control codes in brackets, and 0xE9,
// whose number lies past the font's last tile.
CharTable PreviewTable() {
  std::vector<std::string> lines;
  for (int code = 0x20; code < 0x7E; ++code) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X=%c", code, code);
    lines.emplace_back(line);
  }
  // No entry for "~" (0x7E): the DTE entry "q~" draws it with its own code.
  for (const char* line :
       {"80=the", "81=. ", "82=q~", "90=[Hero]", "91=[Gold]", "E9=\xE9", "A0=[Wait]"}) {
    lines.emplace_back(line);
  }
  return test::MakeTable(lines);
}

PreviewProfile BoxProfile(int columns, int lines) {
  PreviewProfile p;
  p.fontOffset = kFontOffset;
  // The tile at fontOffset counts as number 0x20, so 96 tiles reach 0x7F and a character's code is
  // also its tile number. The unknown tile is the last of them.
  p.fontFirst = 0x20;
  p.fontTiles = 96;
  p.unknownTile = 0x7F;
  p.columns = columns;
  p.lines = lines;
  p.lineBreaks = {0xFE};
  p.pageBreaks = {0xFF};
  p.nameWidths = {{0x90, 8}};
  return p;
}

// The tile drawn in a cell, read back from its pixels; -1 for a cell left
// blank.
int TileAt(const PreviewPage& page, int column, int line) {
  const auto pixel = [&](int x, int y) {
    return page.pixels[static_cast<std::size_t>((line * 8 + y) * page.width + column * 8 + x)];
  };
  if (pixel(0, 0) < 2) return -1;
  int tile = 0;
  // Row 1 has no second plane, so its pixels are the bits of the tile number, highest bit at the
  // left: 0 1 0 0 0 0 0 1 reads back as 0x41. Row 0 would not do, as its values are 2 and 3.
  for (int x = 0; x < 8; ++x) tile = tile << 1 | pixel(x, 1);
  return tile;
}

// Each page as its lines of characters: a tile as its character code ("#"
// for the unknown tile 0x7F), "_" for a cell left blank inside a line; blanks
// at a line's end dropped.
std::vector<std::vector<std::string>> PageLines(const PreviewDrawing& drawing) {
  std::vector<std::vector<std::string>> pages;
  for (const PreviewPage& page : drawing.pages) {
    std::vector<std::string> lines;
    for (int line = 0; line < page.height / 8; ++line) {
      std::string text;
      for (int column = 0; column < page.width / 8; ++column) {
        const int tile = TileAt(page, column, line);
        text += tile < 0 ? '_' : tile == 0x7F ? '#' : static_cast<char>(tile);
      }
      while (!text.empty() && (text.back() == ' ' || text.back() == '_')) text.pop_back();
      // Blanks at a line's end are already dropped here, so an expected page cannot tell a drawn
      // blank from an empty cell there.
      lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    pages.push_back(lines);
  }
  return pages;
}

struct Drawn {
  PreviewDrawing drawing;
  std::vector<std::vector<std::string>> pages;
};

Drawn DrawText(const PreviewProfile& profile, const std::string& text,
               const std::vector<std::uint8_t>& image = FontImage()) {
  const CharTable table = PreviewTable();
  const EncodeIndex index(table);
  const TextPreview preview(profile, table, image);
  Drawn drawn;
  drawn.drawing = preview.Draw({{text, {7, 1}}}, index, {6, 1});
  drawn.pages = PageLines(drawn.drawing);
  return drawn;
}

using Pages = std::vector<std::vector<std::string>>;

TEST(TextPreview, LaysTextOutAsTheGameDoes) {
  struct Case {
    const char* what;
    std::string text;
    int columns;
    int lines;
    std::function<void(PreviewProfile&)> change;
    Pages pages;
  };
  const auto none = [](PreviewProfile&) {};
  const auto column = [](PreviewProfile& p) { p.wrap = PreviewProfile::Wrap::kColumn; };
  const auto cut = [](PreviewProfile& p) { p.full = PreviewProfile::Full::kCut; };
  // Each blank at a break is worth following. With ten columns, "abcdefghij  klm" fills line one,
  // loses one blank and starts line two with the other. In "Hi. Yo" the blank comes from code
  // 0x81, ". ", and is dropped the same way. "[Hero]" has six characters but a width of 8, so two
  // cells stay empty after it, and "hi [Hero]" needs 2 + 1 + 8 = 11 cells and breaks in a box of
  // eight.
  const std::vector<Case> cases = {
      {"lines break between words", "Hello big world", 10, 2, none, {{"Hello big", "world"}}},
      {"the blank at a break is not shown", "abcdefghij klm", 10, 2, none, {{"abcdefghij", "klm"}}},
      {"only one blank is dropped at a break",
       "abcdefghij  klm",
       10,
       2,
       none,
       {{"abcdefghij", " klm"}}},
      {"blanks inside a line stay", "ab  cd", 10, 1, none, {{"ab  cd"}}},
      {"a word longer than a line is broken at the column",
       "abc defghijklmno pq",
       10,
       3,
       none,
       {{"abc", "defghijklm", "no pq"}}},
      {"a full box goes on on a new page",
       "one two three four",
       5,
       2,
       none,
       {{"one", "two"}, {"three", "four"}}},
      {"a code of several characters draws each", "the end", 10, 1, none, {{"the end"}}},
      {"a blank inside such a code breaks a line too", "Hi. Yo", 3, 2, none, {{"Hi.", "Yo"}}},
      {"a character without its own entry has its own code's tile", "q~", 4, 1, none, {{"q~"}}},
      {"wrapping at the column ignores words",
       "abc defghijk",
       5,
       3,
       column,
       {{"abc d", "efghi", "jk"}}},
      {"a line break code", "ab[$FE]cd", 5, 2, none, {{"ab", "cd"}}},
      {"a line break code at a full line adds no empty line",
       "abcde[$FE]fg",
       5,
       2,
       none,
       {{"abcde", "fg"}}},
      {"a page break code", "ab[$FF]cd", 5, 2, none, {{"ab"}, {"cd"}}},
      {"a name takes its width", "[Hero] hi", 12, 1, none, {{"[Hero]__ hi"}}},
      {"a name's width counts in wrapping", "hi [Hero]", 8, 2, none, {{"hi", "[Hero]"}}},
      {"a code without text is the unknown tile", "a[$05]b", 5, 1, none, {{"a#b"}}},
      {"an empty string is one empty box", "", 5, 2, none, {{}}},
      {"a full box cuts the rest", "one two three four", 5, 2, cut, {{"one", "two"}}},
  };
  for (const Case& c : cases) {
    PreviewProfile profile = BoxProfile(c.columns, c.lines);
    c.change(profile);
    EXPECT_EQ(DrawText(profile, c.text).pages, c.pages) << c.what;
  }
}

TEST(TextPreview, WarnsOfWhatDoesNotFitAtItsPlace) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(PreviewProfile&)> change;
    std::vector<FitWarning> warnings;  // the place's line is always 7
  };
  const auto none = [](PreviewProfile&) {};
  using K = FitWarningKind;
  // A place names the start of a code, not the single character. In "xq~" the font ends at tile
  // 0x7D, since 0x20 + 0x5E is 0x7E, so "~" has no tile; the warning gives column 2, where the
  // code for "q~" begins, but cell 2, where "~" would be drawn.
  const std::vector<Case> cases = {
      {"text that fits", "Hello [Hero]. the end", none, {}},
      {"a word longer than a line",
       "abc defghijklmno",
       none,
       {{K::kWordLongerThanLine,
         {7, 5},
         "the word 'defghijklmno' is longer than a line (12 tiles of 10): the game breaks it",
         0,
         0,
         1}}},
      {"a word over several lines, told once and shortened",
       "abcdefghijklmnopqrstuvwxyzabcdefghij",
       none,
       {{K::kWordLongerThanLine,
         {7, 1},
         "the word 'abcdefghijklmnopqrstuvwxyza...' is longer than a line (36 tiles of 10): the "
         "game breaks it",
         0,
         0,
         0}}},
      {"more pages than allowed",
       "one two three four five six",
       [](PreviewProfile& p) {
         // With five columns each word has a line to itself, so three lines hold "one two three"
         // and "four" opens page 1. It is at column 15, after 14 characters.
         p.columns = 5;
         p.maxPages = 1;
       },
       {{K::kTooManyPages, {7, 15}, "the string takes 2 pages, the box allows 1", 1, 0, 0}}},
      {"as many pages as allowed",
       "one two three four five six",
       [](PreviewProfile& p) {
         p.columns = 5;
         p.maxPages = 2;
       },
       {}},
      {"a box that cuts the rest",
       "one two three four five six",
       [](PreviewProfile& p) {
         // No second page is made when the box cuts, so the warning has page -1 although its place
         // is still that of "four".
         p.columns = 5;
         p.full = PreviewProfile::Full::kCut;
       },
       {{K::kTooManyPages,
         {7, 15},
         "the text does not fit in the box: the rest of it is cut",
         -1,
         0,
         0}}},
      {"a character the font has no tile for",
       "ab\xE9",
       none,
       {{K::kNoTile, {7, 3}, "the font has no tile for '\xE9'", 0, 2, 0}}},
      {"a character of a longer code the font has no tile for",
       "xq~",
       [](PreviewProfile& p) { p.fontTiles = 0x5E; },
       {{K::kNoTile, {7, 2}, "the font has no tile for '~'", 0, 2, 0}}},
      {"a control code without a width",
       "a [Gold]",
       none,
       {{K::kNoWidth,
         {7, 3},
         "the control code [Gold] (0x91) has no width in the profile",
         0,
         2,
         0}}},
      {"a control code given a width",
       "a [Gold]",
       [](PreviewProfile& p) { p.nameWidths[0x91] = 5; },
       {}},
  };
  for (const Case& c : cases) {
    PreviewProfile profile = BoxProfile(10, 3);
    c.change(profile);
    const Drawn drawn = DrawText(profile, c.text);
    // Whole lists are compared, so a warning given twice or one too many fails as well. The
    // 36-letter word breaks more than once but must be reported a single time.
    EXPECT_EQ(drawn.drawing.warnings, c.warnings) << c.what;
  }
}

TEST(TextPreview, UnknownTileForACharacterWithoutOne) {
  // The font lacks the tile; the cell shows the unknown tile, or stays blank
  // when there is none.
  PreviewProfile profile = BoxProfile(5, 1);
  EXPECT_EQ(DrawText(profile, "a\xE9z").pages, (Pages{{"a#z"}}));
  // -1 stands for no unknown tile; the cell still takes up its width, so "z" keeps its column.
  profile.unknownTile = -1;
  EXPECT_EQ(DrawText(profile, "a\xE9z").pages, (Pages{{"a_z"}}));
}

TEST(TextPreview, ProfileChoosesTilesForCodesAndCharacters) {
  PreviewProfile profile = BoxProfile(8, 1);
  profile.codeTiles = {{'a', 'X'}, {0x05, 'Y'}};  // a code with no text, too
  profile.charTiles = {{"~", 'Z'}, {"q", 'W'}};   // q has its entry: its code's tile wins
  // "a" becomes X and code 0x05 becomes Y through codeTiles. In "q~" the "q" stays, because its
  // own entry comes before charTiles, while "~" has no entry and takes Z.
  EXPECT_EQ(DrawText(profile, "ab[$05]q~the").pages, (Pages{{"XbYqZthe"}}));
  // A character of a longer code drawn through its one-character entry
  // follows that code's tile.
  profile.codeTiles = {{'h', 'H'}};
  EXPECT_EQ(DrawText(profile, "the").pages, (Pages{{"tHe"}}));
}

TEST(TextPreview, PagesAndCellsKnowTheirPlaceInTheScript) {
  const CharTable table = PreviewTable();
  const EncodeIndex index(table);
  const TextPreview preview(BoxProfile(5, 1), table, FontImage());
  // Two lines of a block join with nothing between them; "the" is one code.
  const PreviewDrawing drawing =
      preview.Draw({{"ab the", {10, 3}}, {"cd", {11, 1}}}, index, {9, 1});
  // "the" and "cd" come from two script lines yet form one word of five tiles, which moves to the
  // next page as a whole.
  EXPECT_EQ(PageLines(drawing), (Pages{{"ab"}, {"thecd"}}));
  ASSERT_EQ(drawing.pages.size(), 2u);
  EXPECT_EQ(drawing.pages[0].start, (ScriptPlace{10, 3}));
  EXPECT_EQ(drawing.pages[1].start, (ScriptPlace{10, 6}));
  // One place for each cell: the three cells of "the" share the start of their one code, at column
  // 3 + 3 = 6, while "c" and "d" have places of their own.
  const std::vector<ScriptPlace> second = {{10, 6}, {10, 6}, {10, 6}, {11, 1}, {11, 2}};
  EXPECT_EQ(drawing.pages[1].cells, second);
  EXPECT_EQ(drawing.pages[0].cells[4], ScriptPlace{}) << "a cell left blank has no place";

  // No text at all still gives one page, and its start is the place passed as the last argument.
  const PreviewDrawing empty = preview.Draw({}, index, {9, 1});
  ASSERT_EQ(empty.pages.size(), 1u);
  EXPECT_EQ(empty.pages[0].start, (ScriptPlace{9, 1}));
}

TEST(TextPreview, CharactersTheTableCannotEncodeAreLeftOut) {
  // The literal is split because a hex escape takes in as many hex digits as follow, so "\x01b"
  // would be a single character. Unlike "[$05]", which is a code without text, this character has
  // no code and gets no cell.
  EXPECT_EQ(DrawText(BoxProfile(8, 1),
                     "a\x01"
                     "b")
                .pages,
            (Pages{{"ab"}}));
}

TEST(TextPreview, DecodesTwoAndOneBitTilesExactly) {
  std::vector<std::uint8_t> image(0x400, 0);
  // Tile 0: rows of both planes, giving the pixel values 3 1 2 0 ... in row 0.
  image[0x100] = 0b1100'0001;
  // A pixel is its first plane bit plus twice its second plane bit. From 1100 0001 and 1010 0001,
  // column 0 gives 1 + 2 = 3, column 1 gives 1, column 2 gives 2 and column 7 gives 3.
  image[0x108] = 0b1010'0001;
  image[0x10F] = 0b1000'0000;  // row 7 of the second plane
  PreviewProfile profile;
  profile.fontOffset = 0x100;
  profile.fontTiles = 2;
  profile.columns = 1;
  profile.lines = 1;
  const CharTable table = test::MakeTable({"00=a", "01=b"});
  const EncodeIndex index(table);
  {
    // The page is copied out, so it outlives the preview created within this expression.
    const PreviewPage page =
        TextPreview(profile, table, image).Draw({{"a", {1, 1}}}, index).pages[0];
    const std::vector<std::uint8_t> row0(page.pixels.begin(), page.pixels.begin() + 8);
    EXPECT_EQ(row0, (std::vector<std::uint8_t>{3, 1, 2, 0, 0, 0, 0, 3}));
    // Byte 0x10F is row 7 of the second plane alone, so its top bit gives 2. With one column the
    // page is 8 pixels wide, which makes 7 * 8 the start of that row.
    EXPECT_EQ(page.pixels[7 * 8 + 0], 2);
    EXPECT_EQ(page.pixels[7 * 8 + 1], 0);
  }
  // The same bytes now mean something else: 0x108 is row 0 of tile 1 and 0x10F its row 7, so a lit
  // bit gives 1 instead of 2.
  profile.fontBits = 1;  // 8 bytes a tile: "b" is the bytes from 0x108 on
  {
    const PreviewPage page =
        TextPreview(profile, table, image).Draw({{"b", {1, 1}}}, index).pages[0];
    const std::vector<std::uint8_t> row0(page.pixels.begin(), page.pixels.begin() + 8);
    EXPECT_EQ(row0, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(page.pixels[7 * 8 + 0], 1);
  }
}

TEST(TextPreview, AFontPastTheImageEndHasNoTilesThere) {
  // Tiles 0x20 to 0x5F lie in the image, the rest of the font would not.
  const std::vector<std::uint8_t> whole = FontImage();
  // Keeps 0x40 whole tiles and 8 bytes of the next one; that half tile must not count, so "`"
  // (0x60) is the first character without a tile.
  const std::vector<std::uint8_t> image(whole.begin(), whole.begin() + kFontOffset + 0x40 * 16 + 8);
  const CharTable table = PreviewTable();
  const TextPreview preview(BoxProfile(4, 1), table, image);
  EXPECT_EQ(preview.TilesInImage(), 0x40);
  const Drawn drawn = DrawText(BoxProfile(4, 1), "A`a", image);
  // The unknown tile 0x7F also lies past the end, so both cells stay empty instead of showing "#".
  EXPECT_EQ(drawn.pages, (Pages{{"A"}}));
  ASSERT_EQ(drawn.drawing.warnings.size(), 2u);
  EXPECT_EQ(drawn.drawing.warnings[0].what, "the font has no tile for '`'");
  EXPECT_EQ(drawn.drawing.warnings[1].what, "the font has no tile for 'a'");
}

TEST(TileSheet, DrawsSixteenTilesARowFromAnyOffset) {
  const std::vector<std::uint8_t> image = FontImage();
  const auto tileNumber = [](const TileSheet& sheet, int column, int row) {
    int tile = 0;
    for (int x = 0; x < 8; ++x) {
      // Masking with 1 keeps the first plane's bit, which holds the tile number as in TileAt.
      tile = tile << 1 |
             (sheet.pixels[static_cast<std::size_t>((row * 8 + 1) * sheet.width + column * 8 + x)] &
              1);
    }
    return tile;
  };
  // Six rows of 16 tiles cover the font's 96. Column 1 of row 2 is therefore tile 0x20 + 2 * 16 +
  // 1 = 0x41.
  const TileSheet sheet = DrawTileSheet(image, kFontOffset, 2, 6);
  EXPECT_EQ(sheet.width, 128);
  EXPECT_EQ(sheet.height, 48);
  EXPECT_EQ(tileNumber(sheet, 0, 0), 0x20);
  EXPECT_EQ(tileNumber(sheet, 1, 2), 0x41);
  EXPECT_EQ(tileNumber(sheet, 15, 5), 0x7F);
  // A byte on, each tile begins a row later: tile 0x20's last row is now
  // the first row of its second plane (lit), its first row stays dark.
  const TileSheet moved = DrawTileSheet(image, kFontOffset + 1, 2, 1);
  // Byte 0x108, which is 0xFF, has become row 7 of the first plane. The second plane's row 7 is
  // byte 0x110, the 0x21 of the next tile, whose top bit is 0, so the pixel is 1 and not 3.
  EXPECT_EQ(moved.pixels[static_cast<std::size_t>(7 * moved.width)], 1);
  EXPECT_EQ(moved.pixels[0], 0);
  // Bytes past the image's end draw nothing: of the last 8 bytes (0xEE),
  // only the first tile's first plane shows.
  const TileSheet past = DrawTileSheet(image, static_cast<std::int64_t>(image.size()) - 8, 2, 1);
  const std::vector<std::uint8_t> row0(past.pixels.begin(), past.pixels.begin() + 8);
  EXPECT_EQ(row0, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1, 1, 0}));
  // 0xEE lights six pixels in each of the eight rows of one tile; the other pixels of the sheet
  // must be 0.
  EXPECT_EQ(std::count(past.pixels.begin(), past.pixels.end(), 0),
            static_cast<std::ptrdiff_t>(past.pixels.size()) - 6 * 8);
}

}  // namespace
}  // namespace h4
