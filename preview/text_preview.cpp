/*
 * Draws a game's text as pages of pixel values and notes where it does not fit the box. The
 * constructor does what depends on the profile, table and image alone: it unpacks the font into
 * tiles_ and settles in codes_ whether a code breaks a line or page or which glyphs it draws. Draw
 * then encodes the pieces turn by turn into a flat list of items, and lays that list out in rows
 * and pages. DrawTileSheet stands apart: it shows raw image bytes as tiles, without a profile.
 */
#include "preview/text_preview.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/file_warning.h"
#include "common/utf8.h"
#include "table/table_encoding.h"

namespace h4 {

namespace {

std::string Hex2(int value) {
  // Room for "0x", the eight hex digits of a 32-bit value and the closing zero.
  char text[12];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

// The characters of a table text, one byte each, or one UTF-8 sequence each
// in a table written in UTF-8 (a stray byte there is a character too).
std::vector<std::string> Characters(std::string_view text, bool utf8) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (utf8) {
      char32_t code = 0;
      // At least one byte a step, so that a byte which starts no sequence still moves the loop on.
      length = std::max<std::size_t>(1, Utf8SequenceAt(text, at, code));
    }
    characters.emplace_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

// A character's own code: its byte, or its code point.
int CharacterCode(const std::string& character) {
  char32_t code = 0;
  if (character.size() > 1 && Utf8SequenceAt(character, 0, code) == character.size()) {
    return static_cast<int>(code);
  }
  // Through unsigned char, so that a byte of 0x80 or more does not become a negative tile number.
  return static_cast<unsigned char>(character[0]);
}

bool IsBracketed(std::string_view text) {
  return text.size() > 2 && text.front() == '[' && text.back() == ']';
}

}  // namespace

TextPreview::TextPreview(const PreviewProfile& profile, const CharTable& table,
                         std::span<const std::uint8_t> image)
    : profile_(profile) {
  // The font, as far as the image holds it.
  const int bytesPerTile = profile.fontBits == 1 ? 8 : 16;
  tiles_.resize(static_cast<std::size_t>(profile.fontTiles));
  for (int t = 0; t < profile.fontTiles; ++t) {
    const std::int64_t at = profile.fontOffset + std::int64_t{t} * bytesPerTile;
    // Stops at the first tile the image does not hold whole, so tilesInImage_ counts an unbroken
    // run from the font's start. An offset of -1 loads none.
    if (at < 0 || at + bytesPerTile > static_cast<std::int64_t>(image.size())) break;
    std::array<std::uint8_t, 64>& pixels = tiles_[static_cast<std::size_t>(t)];
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t low = image[static_cast<std::size_t>(at + y)];
      const std::uint8_t high =
          bytesPerTile == 16 ? image[static_cast<std::size_t>(at + 8 + y)] : 0;
      for (int x = 0; x < 8; ++x) {
        const int bit = 7 - x;
        // Bit 7 is the leftmost pixel; the first plane gives bit 0 of the colour, the second bit
        // 1. With low 0x80 and high 0xC0 the row starts 3, 2, 0. At one bit a pixel, high is 0 and
        // a lit pixel is 1.
        pixels[static_cast<std::size_t>(y * 8 + x)] =
            static_cast<std::uint8_t>(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
      }
    }
    tilesInImage_ = t + 1;
  }
  const auto inFont = [&](int tile) {
    return tile >= profile.fontFirst && tile < profile.fontFirst + tilesInImage_;
  };

  const bool utf8 = TableTextsAreUtf8(table);
  // The lowest code of each one-character text: what a DTE routine draws a
  // character of a longer text with.
  std::map<std::string, int> singles;
  for (int code = 0; code < kTableEntries; ++code) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(code)];
    // Codes go upwards and emplace keeps an entry already there, so the lowest code wins when
    // several share a text.
    if (!text.empty() && Characters(text, utf8).size() == 1) singles.emplace(text, code);
  }
  const auto codeTile = [&](int code) {
    const auto tile = profile.codeTiles.find(code);
    return tile != profile.codeTiles.end() ? tile->second : code;
  };
  const auto glyph = [&](int tile, const std::string& character) {
    Glyph g;
    g.character = character;
    g.blank = character == " ";
    // A tile outside the loaded font is marked missing, for Draw to warn about, and replaced by
    // the unknown tile or, if that is outside too, by -1. A tile already negative is meant to be
    // blank and is not marked.
    if (tile >= 0 && !inFont(tile)) {
      g.missing = true;
      tile = inFont(profile.unknownTile) ? profile.unknownTile : -1;
    }
    g.tile = tile;
    return g;
  };
  const auto characterTile = [&](const std::string& character) {
    // The table's own entry comes before charTiles, and goes through codeTiles: if "A" is code
    // 0x0A and codeTiles maps 0x0A to 0x41, an "A" inside a longer text is drawn with tile 0x41.
    if (const auto single = singles.find(character); single != singles.end()) {
      return codeTile(single->second);
    }
    if (const auto mapped = profile.charTiles.find(character); mapped != profile.charTiles.end()) {
      return mapped->second;
    }
    return CharacterCode(character);
  };

  for (int code = 0; code < kTableEntries; ++code) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(code)];
    texts_[static_cast<std::size_t>(code)] =
        text.empty() ? "[$" + Hex2(code).substr(2) + "]" : text;
    CodeDrawing& drawing = codes_[static_cast<std::size_t>(code)];
    const auto has = [code](const std::vector<int>& list) {
      return std::find(list.begin(), list.end(), code) != list.end();
    };
    // The tests from here on run in order of precedence, each ending in `continue`: a code listed
    // as both a line and a page break is a line break, and a break draws nothing even if it has a
    // width or a tile.
    if (has(profile.lineBreaks)) {
      drawing.kind = CodeDrawing::Kind::kLineBreak;
      continue;
    }
    if (has(profile.pageBreaks)) {
      drawing.kind = CodeDrawing::Kind::kPageBreak;
      continue;
    }
    const std::vector<std::string> characters = Characters(text, utf8);
    if (const auto name = profile.nameWidths.find(code); name != profile.nameWidths.end()) {
      // A name: its width in tiles, shown as the table's text cut or padded
      // to it.
      for (int i = 0; i < name->second; ++i) {
        if (static_cast<std::size_t>(i) < characters.size()) {
          Glyph g = glyph(characterTile(characters[static_cast<std::size_t>(i)]),
                          characters[static_cast<std::size_t>(i)]);
          // A space inside a name must not count as blank, or Draw would wrap the line in the
          // middle of the name.
          g.blank = false;
          drawing.glyphs.push_back(g);
        } else {
          drawing.glyphs.push_back(Glyph{-1, false, false, std::string()});
        }
      }
      continue;
    }
    // A tile set for the code stands for its whole text: a code for "th" listed in codeTiles draws
    // one tile, not two.
    if (profile.codeTiles.contains(code) || characters.size() == 1) {
      drawing.glyphs.push_back(glyph(codeTile(code), text.empty() ? texts_[code] : text));
      continue;
    }
    if (characters.empty()) {
      Glyph unknown = glyph(profile.unknownTile, texts_[static_cast<std::size_t>(code)]);
      drawing.glyphs.push_back(unknown);
      continue;
    }
    // A text such as "[END]" is still drawn character by character, here five tiles, but the flag
    // makes Draw warn that this width is not from the profile. Codes with a name width or a tile
    // of their own never get here.
    drawing.noWidth = IsBracketed(text);
    for (const std::string& character : characters) {
      drawing.glyphs.push_back(glyph(characterTile(character), character));
    }
  }
}

namespace {

struct Item {
  // Points into codes_, which Draw does not change, so it holds for the whole layout.
  const TextPreview::Glyph* glyph = nullptr;  // null for a break
  TextPreview::CodeDrawing::Kind kind = TextPreview::CodeDrawing::Kind::kGlyphs;
  ScriptPlace place;
  int warning = -1;  // the warning shown at this item's cell
};

}  // namespace

PreviewDrawing TextPreview::Draw(const std::vector<PreviewPiece>& pieces, const EncodeIndex& index,
                                 ScriptPlace first) const {
  PreviewDrawing drawing;
  std::vector<Item> items;
  std::vector<FitWarning>& warnings = drawing.warnings;
  const auto warn = [&](FitWarningKind kind, ScriptPlace place, std::string what) {
    // Page -1 means not placed yet; `put` fills in page and cell. Callers keep the index, not a
    // reference, as the vector may grow.
    warnings.push_back({kind, place, std::move(what), -1, 0, 0});
    return static_cast<int>(warnings.size() - 1);
  };

  for (const PreviewPiece& piece : pieces) {
    const std::string_view text = piece.text;
    for (std::size_t at = 0; at < text.size();) {
      const EncodedTurn turn = EncodeTurn(text.substr(at), index);
      // Taken before `at` moves on, so it names the turn's first byte: offset 4 in a piece that
      // starts at column 3 is column 7.
      const ScriptPlace place{piece.place.line, piece.place.column + static_cast<std::int64_t>(at)};
      at += std::max<std::size_t>(1, turn.consumed);
      if (turn.byte < 0) continue;
      const CodeDrawing& code = codes_[static_cast<std::size_t>(turn.byte)];
      if (code.kind != CodeDrawing::Kind::kGlyphs) {
        items.push_back({nullptr, code.kind, place, -1});
        continue;
      }
      int codeWarning = -1;
      if (code.noWidth) {
        codeWarning = warn(FitWarningKind::kNoWidth, place,
                           "the control code " + ShownText(texts_[turn.byte]) + " (" +
                               Hex2(turn.byte) + ") has no width in the profile");
      }
      for (const Glyph& g : code.glyphs) {
        int glyphWarning = codeWarning;
        if (g.missing) {
          glyphWarning = warn(FitWarningKind::kNoTile, place,
                              "the font has no tile for '" + ShownText(g.character) + "'");
        }
        items.push_back({&g, CodeDrawing::Kind::kGlyphs, place, glyphWarning});
        // Only the code's first glyph carries this warning; it is one warning a use of the code,
        // not one a tile.
        codeWarning = -1;
      }
    }
  }

  const PreviewProfile& p = profile_;
  const int columns = p.columns;
  const int lines = p.lines;
  const std::size_t n = items.size();
  std::size_t i = 0;
  // The end of the last word found longer than a line.
  std::size_t brokenWordEnd = 0;
  // The most characters of such a word its warning shows.
  constexpr std::size_t kWordShown = 30;
  const auto isWordItem = [&](std::size_t at) {
    return at < n && items[at].glyph != nullptr && !items[at].glyph->blank;
  };
  // The pages allowed, 0 for no limit. A box that cuts has exactly one, whatever maxPages says.
  const std::size_t limit = p.full == PreviewProfile::Full::kCut ? 1
                            : p.maxPages > 0 ? static_cast<std::size_t>(p.maxPages)
                                             : 0;
  // Runs at least once, so an empty string still gives one blank page, starting at `first`.
  // Columns and lines must be above 0: each page then takes at least one item, which is what ends
  // the loop.
  do {
    if (p.full == PreviewProfile::Full::kCut && !drawing.pages.empty()) break;
    PreviewPage page;
    page.width = columns * 8;
    page.height = lines * 8;
    page.pixels.assign(static_cast<std::size_t>(page.width * page.height), 0);
    page.cells.assign(static_cast<std::size_t>(columns * lines), ScriptPlace{});
    page.start = i < n ? items[i].place : first;
    const int pageNumber = static_cast<int>(drawing.pages.size());
    int row = 0;
    int column = 0;
    const auto put = [&](std::size_t at) {
      const Item& item = items[at];
      const int tile = item.glyph->tile - p.fontFirst;
      // A blank tile (-1) copies nothing and leaves the page's zeros, but its cell below still
      // records the place in the script.
      if (tile >= 0 && tile < tilesInImage_) {
        const auto& pixels = tiles_[static_cast<std::size_t>(tile)];
        for (int y = 0; y < 8; ++y) {
          std::copy_n(pixels.begin() + y * 8, 8,
                      page.pixels.begin() + (row * 8 + y) * page.width + column * 8);
        }
      }
      page.cells[static_cast<std::size_t>(row * columns + column)] = item.place;
      // Only the first cell that shows a warning sets its position.
      if (item.warning >= 0 && warnings[static_cast<std::size_t>(item.warning)].page < 0) {
        FitWarning& w = warnings[static_cast<std::size_t>(item.warning)];
        w.page = pageNumber;
        w.cellColumn = column;
        w.cellLine = row;
      }
      ++column;
    };
    bool pageEnds = false;
    for (row = 0; row < lines && !pageEnds; ++row) {
      column = 0;
      while (i < n) {
        const Item& item = items[i];
        // Breaks are tested before the row is checked for being full, so a line break right after
        // a row's last tile ends that row and adds no empty one.
        if (item.kind == CodeDrawing::Kind::kLineBreak) {
          ++i;
          break;
        }
        if (item.kind == CodeDrawing::Kind::kPageBreak) {
          ++i;
          pageEnds = true;
          break;
        }
        if (p.wrap == PreviewProfile::Wrap::kColumn) {
          if (column == columns) {
            if (i < n && items[i].kind == CodeDrawing::Kind::kLineBreak) ++i;
            break;
          }
          put(i++);
          continue;
        }
        if (item.glyph->blank) {
          // With 8 columns, "ABCDEFGH IJ" fills the row, drops this blank and starts the next row
          // with "IJ". Just one blank is dropped; a second one would open the next row.
          if (column == columns) {
            ++i;  // the blank at the break is not shown
            break;
          }
          put(i++);
          continue;
        }
        // A word runs to the next blank, break or end of the text, so neighbouring codes join into
        // one word.
        std::size_t end = i;
        while (isWordItem(end)) ++end;
        const std::size_t length = end - i;
        if (column + length <= static_cast<std::size_t>(columns)) {
          while (i < end) put(i++);
          continue;
        }
        // Moving on helps only when the row has something in it; at column 0 the word is longer
        // than any row and has to be split below.
        if (column != 0) break;    // the word goes on the next line
        // With 8 columns, a word of 20 tiles at item 0 sets brokenWordEnd to 20. The next row
        // starts at item 8 with 12 tiles left, still too long but below 20, so it does not warn
        // again; the last 4 tiles then fit.
        if (i >= brokenWordEnd) {  // once a word, not at each line it goes on
          brokenWordEnd = end;
          const bool shortened = end - i > kWordShown;
          const std::size_t shown = shortened ? i + kWordShown - 3 : end;
          std::string word;
          for (std::size_t w = i; w < shown; ++w) word += items[w].glyph->character;
          if (shortened) word += "...";
          const int warning = warn(FitWarningKind::kWordLongerThanLine, item.place,
                                   "the word '" + ShownText(word) + "' is longer than a line (" +
                                       std::to_string(length) + " tiles of " +
                                       std::to_string(columns) + "): the game breaks it");
          // Set before the tiles are put, so the warning gets the cell of the word's first tile. A
          // warning that tile already has is kept.
          if (items[i].warning < 0) items[i].warning = warning;
        }
        while (column < columns) put(i++);
        if (i < n && items[i].glyph != nullptr && items[i].glyph->blank) ++i;
        break;
      }
    }
    drawing.pages.push_back(std::move(page));
  } while (i < n);

  // After a cut, i < n means text is left over, and the place is the first item not drawn. With
  // new pages all items are drawn and the page count decides: with 2 allowed and 3 taken, the
  // warning points at pages[2], the first one too many.
  if (limit > 0 && (drawing.pages.size() > limit || i < n)) {
    const ScriptPlace place =
        drawing.pages.size() > limit ? drawing.pages[limit].start : items[i].place;
    std::string what = p.full == PreviewProfile::Full::kCut
                           ? "the text does not fit in the box: the rest of it is cut"
                           : "the string takes " + std::to_string(drawing.pages.size()) +
                                 " pages, the box allows " + std::to_string(limit);
    const int w = warn(FitWarningKind::kTooManyPages, place, std::move(what));
    if (drawing.pages.size() > limit) {
      warnings[static_cast<std::size_t>(w)].page = static_cast<int>(limit);
    }
  }
  // Must come last, since items and `put` refer to warnings by index. Stable, so warnings at the
  // same place stay in the order they were found.
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const FitWarning& a, const FitWarning& b) { return a.place < b.place; });
  return drawing;
}

TileSheet DrawTileSheet(std::span<const std::uint8_t> image, std::int64_t offset, int bits,
                        int rows) {
  TileSheet sheet;
  sheet.width = 16 * 8;
  sheet.height = rows * 8;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height), 0);
  const int bytesPerTile = bits == 1 ? 8 : 16;
  // Bytes outside the image read as 0, so the sheet keeps its full size at any offset, where the
  // constructor stops at the first tile cut short.
  const auto byteAt = [&](std::int64_t at) -> std::uint8_t {
    return at >= 0 && at < static_cast<std::int64_t>(image.size())
               ? image[static_cast<std::size_t>(at)]
               : 0;
  };
  for (int t = 0; t < rows * 16; ++t) {
    const std::int64_t at = offset + std::int64_t{t} * bytesPerTile;
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t low = byteAt(at + y);
      const std::uint8_t high = bytesPerTile == 16 ? byteAt(at + 8 + y) : 0;
      for (int x = 0; x < 8; ++x) {
        const int bit = 7 - x;
        // Sixteen tiles a row: tile 17 is in row 1, column 1, and its first pixel is at 8 * 128 +
        // 8 = 1032.
        sheet
            .pixels[static_cast<std::size_t>(((t / 16) * 8 + y) * sheet.width + (t % 16) * 8 + x)] =
            static_cast<std::uint8_t>(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
      }
    }
  }
  return sheet;
}

}  // namespace h4
