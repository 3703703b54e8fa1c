/*
 * Holds the reader and the writer of preview profiles to their text format, key by key and message
 * by message. ReadPreviewProfile gives back either a profile or a list of errors, and the file
 * name passed with the text serves in those errors. The tests go from a full profile, through
 * writing it out and reading it back, to the defaults and then to bad input. Only font-offset,
 * columns and lines are required, which is why the small inputs that must parse set just those
 * three.
 */
#include "preview/preview_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace h4 {
namespace {

// Mixes the forms the reader takes: 0x and $ for hex, plain decimals, a # comment after a value,
// and colours whose own # must not start a comment. The two char-tile lines show that a repeated
// key adds a pair to the map instead of replacing the first.
constexpr const char* kFull = R"(# A game's box
font-offset = 0x3C2A5   # where the glyphs begin
font-bits = 1
font-first = $20
font-tiles = 96
unknown-tile = 0x7F
code-tile = 0x5B 0x5B
char-tile = U+0020 0x00
char-tile = é 0x41
columns = 26
lines = 6
wrap = column
full = cut
max-pages = 3
line-break = 0xFE 0xFD
page-break = 0xFF
name = 0x90 8
colours = #0F0F0F #FCFCFC #64B0FF #1E4AC8
)";

TEST(PreviewProfile, ReadsEveryKey) {
  const PreviewProfileRead read = ReadPreviewProfile(kFull, "game.h4preview");
  ASSERT_TRUE(read.errors.empty()) << read.errors.front();
  ASSERT_TRUE(read.profile);
  const PreviewProfile& p = *read.profile;
  EXPECT_EQ(p.fontOffset, 0x3C2A5);
  EXPECT_EQ(p.fontBits, 1);
  EXPECT_EQ(p.fontFirst, 0x20);
  EXPECT_EQ(p.fontTiles, 96);
  EXPECT_EQ(p.unknownTile, 0x7F);
  EXPECT_EQ(p.codeTiles, (std::map<int, int>{{0x5B, 0x5B}}));
  // U+0020 is stored as the blank itself and é as its two UTF-8 bytes, so the keys are the text of
  // a character, not its number.
  EXPECT_EQ(p.charTiles, (std::map<std::string, int>{{" ", 0}, {"\xC3\xA9", 0x41}}));
  EXPECT_EQ(p.columns, 26);
  EXPECT_EQ(p.lines, 6);
  EXPECT_EQ(p.wrap, PreviewProfile::Wrap::kColumn);
  EXPECT_EQ(p.full, PreviewProfile::Full::kCut);
  EXPECT_EQ(p.maxPages, 3);
  EXPECT_EQ(p.lineBreaks, (std::vector<int>{0xFE, 0xFD}));
  EXPECT_EQ(p.pageBreaks, (std::vector<int>{0xFF}));
  EXPECT_EQ(p.nameWidths, (std::map<int, int>{{0x90, 8}}));
  EXPECT_EQ(p.colours, (std::array<std::uint32_t, 4>{0x0F0F0F, 0xFCFCFC, 0x64B0FF, 0x1E4AC8}));
}

TEST(PreviewProfile, WrittenTextReadsBackAsTheSameProfile) {
  const PreviewProfile read = *ReadPreviewProfile(kFull, "game.h4preview").profile;
  const std::string text = PreviewProfileText(read);
  // Compares profiles and not texts, so the writer is free to choose its own order, spacing and
  // number forms.
  const PreviewProfileRead again = ReadPreviewProfile(text, "new.h4preview");
  ASSERT_TRUE(again.errors.empty()) << again.errors.front() << "\n" << text;
  EXPECT_EQ(*again.profile, read) << text;

  PreviewProfile plain;  // the defaults, and what a tile view writes
  plain.fontOffset = 0x10;
  plain.columns = 1;
  plain.lines = 1;
  EXPECT_EQ(*ReadPreviewProfile(PreviewProfileText(plain), "p").profile, plain);
}

TEST(PreviewProfile, DefaultsAreTheCodeAsTileWordsAndPages) {
  // The CR of each line end must not become part of a value, or 16, 8 and 2 would not parse as
  // numbers.
  const PreviewProfileRead read =
      ReadPreviewProfile("font-offset = 16\r\ncolumns = 8\r\nlines = 2\r\n", "p");
  ASSERT_TRUE(read.profile);
  EXPECT_EQ(read.profile->fontBits, 2);
  EXPECT_EQ(read.profile->fontFirst, 0);
  EXPECT_EQ(read.profile->unknownTile, -1);
  EXPECT_EQ(read.profile->wrap, PreviewProfile::Wrap::kWords);
  EXPECT_EQ(read.profile->full, PreviewProfile::Full::kNewPage);
  EXPECT_EQ(read.profile->maxPages, 0);
}

TEST(PreviewProfile, ErrorsNameTheFileAndLine) {
  struct Case {
    std::string line;
    std::string error;
  };
  // Each line is put fourth, after three good ones, hence the ":4:". A case such as "lines = 65"
  // follows a good "lines = 2", so no error about a missing key joins the expected one.
  const std::vector<Case> cases = {
      {"fnt-offset = 3", "p.h4preview:4: unknown key 'fnt-offset'"},
      {"columns 26", "p.h4preview:4: 'columns 26' is not a key = value line"},
      {"lines = six", "p.h4preview:4: lines: 'six' is not a number"},
      {"lines = 0x", "p.h4preview:4: lines: '0x' is not a number"},
      {"lines = 6 7", "p.h4preview:4: lines takes 1 value, not 2"},
      {"lines = 65", "p.h4preview:4: lines: 65 is not between 1 and 64"},
      {"font-bits = 4", "p.h4preview:4: font-bits: '4' is neither 1 nor 2"},
      {"wrap = word", "p.h4preview:4: wrap: 'word' is neither words nor column"},
      {"full = scroll", "p.h4preview:4: full: 'scroll' is neither page nor cut"},
      {"line-break = 0x100", "p.h4preview:4: line-break: 0x100 is not between 0 and 255"},
      {"page-break =", "p.h4preview:4: page-break takes at least one code"},
      {"name = 0x90", "p.h4preview:4: name takes 2 values, not 1"},
      {"char-tile = ab 3",
       "p.h4preview:4: char-tile: 'ab' is not one character (write a blank "
       "as U+0020)"},
      {"colours = #000000 #FFFFFF #123456 123456",
       "p.h4preview:4: colours: '123456' is not a colour such as #1E4AC8"},
  };
  for (const Case& c : cases) {
    const PreviewProfileRead read = ReadPreviewProfile(
        "font-offset = 0x10\ncolumns = 4\nlines = 2\n" + c.line + "\n", "p.h4preview");
    EXPECT_FALSE(read.profile) << c.line;
    EXPECT_EQ(read.errors, std::vector<std::string>{c.error}) << c.line;
  }
}

TEST(PreviewProfile, MissingKeysAreErrorsEachNamed) {
  const PreviewProfileRead read = ReadPreviewProfile("# nothing yet\n", "new.h4preview");
  EXPECT_FALSE(read.profile);
  // A missing key has no line to point at, so its message carries the file name alone.
  EXPECT_EQ(read.errors,
            (std::vector<std::string>{"new.h4preview: no font-offset", "new.h4preview: no columns",
                                      "new.h4preview: no lines"}));
}

TEST(PreviewProfile, EveryBadLineIsNamedNotOnlyTheFirst) {
  const PreviewProfileRead read =
      ReadPreviewProfile("font-offset = 1\ncolumns = x\nlines = 2\nwrap = y\n", "p");
  EXPECT_EQ(read.errors, (std::vector<std::string>{"p:2: columns: 'x' is not a number",
                                                   "p:4: wrap: 'y' is neither words nor column",
                                                   "p: no columns"}));
}

}  // namespace
}  // namespace h4
