// h4text-cli preview on the demo kit's cartridge with its profile, and the
// PNG writer it uses, read back by libpng.

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "cli/png_file.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;

// A PNG file's pixels as 0xRRGGBB, read by libpng.
struct ReadPicture {
  // Stays false if either libpng step fails; the size and pixels then keep their empty defaults,
  // so tests assert this before they index rgb.
  bool ok = false;
  int width = 0;
  int height = 0;
  // Row by row from the top without padding: the pixel at (x, y) is rgb[y * width + x].
  std::vector<std::uint32_t> rgb;
};
ReadPicture ReadPng(const std::string& bytes) {
  ReadPicture picture;
  // libpng's simplified interface needs the structure zeroed and its version set before the first
  // call, or it refuses to read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
  // Has to be set between the two calls. It makes libpng turn palette indices into three bytes per
  // pixel, and PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, which the loop below relies on when it walks
  // the buffer as one run of triples.
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return picture;
  picture.ok = true;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < buffer.size(); i += 3) {
    // Red ends up in the high byte: the bytes 1E, 4A, C8 become 0x1E4AC8, the same form as the
    // colours handed to the PNG writer.
    picture.rgb.push_back(std::uint32_t{buffer[i]} << 16 | std::uint32_t{buffer[i + 1]} << 8 |
                          buffer[i + 2]);
  }
  return picture;
}

TEST(IndexedPng, EveryPixelReadsBackInItsColour) {
  // The last colour has three different channels, so red and blue swapped would show in the
  // comparison.
  const std::array<std::uint32_t, 3> colours = {0x000000, 0xFFFEFF, 0x1E4AC8};
  std::vector<std::uint8_t> pixels(5 * 3);
  // The indices run 0, 1, 2, 0, 1 and so on (7 % 3 = 1, 14 % 3 = 2, 21 % 3 = 0). As the width of 5
  // is no multiple of 3, the rows start with 0, 2 and 1, so rows that are shifted or exchanged are
  // noticed.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 3);
  const auto png = IndexedPng(5, 3, pixels, colours);
  ASSERT_TRUE(png);
  const ReadPicture read = ReadPng(std::string(png->begin(), png->end()));
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.width, 5);
  EXPECT_EQ(read.height, 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(read.rgb[i], colours[pixels[i]]) << "pixel " << i;
  }
  // Pixels that do not fill the picture, or no colours: no picture.
  EXPECT_FALSE(IndexedPng(5, 4, pixels, colours));
  // An empty palette leaves the indices nothing to refer to, even though the pixel count is right.
  EXPECT_FALSE(IndexedPng(5, 3, pixels, {}));
}

class PreviewSubcommandTest : public testing::Test {
 protected:
  // Makes the cartridge, decodes it with --filled and saves the script without its dash lines. The
  // order matters, as each step feeds the next; a failed ASSERT here keeps the test body from
  // running on missing files.
  void SetUp() override {
    const CliResult made = test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path());
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    table_ = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
    profile_ = std::string(H4_EXAMPLES_DIR) + "/demo.h4preview";
    const CliResult decoded = Run({"decode", "demo.nes", table_, "--filled"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    script_ = decoded.out;
    // Without the filler strings of dashes, each one word longer than a line.
    std::string kept;
    for (std::size_t from = 0; from < script_.size();) {
      std::size_t end = script_.find('\n', from);
      // `end` becomes one past the line feed, so each piece keeps its line ending. A last line
      // without one runs to the end of the text, which also ends the loop.
      end = end == std::string::npos ? script_.size() : end + 1;
      const std::string line = script_.substr(from, end - from);
      // "-----\r\n" holds nothing but dashes and the line ending and is dropped; a line with any
      // other character stays. An empty "\r\n" line fails the first test too, so it is kept by
      // name.
      if (line.find_first_not_of("-\r\n") != std::string::npos || line == "\r\n") kept += line;
      from = end;
    }
    script_ = kept;
    test::WriteFileText(dir_.File("script.txt"), script_);
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  ReadPicture Picture(const std::string& name) {
    return ReadPng(test::ReadFileString(dir_.File(name)));
  }

  test::TempDir dir_;
  std::string table_;
  std::string profile_;
  std::string script_;
};

TEST_F(PreviewSubcommandTest, ALabelGivesItsFirstPageAtOneTileToEightPixels) {
  const CliResult run = Run({"preview", "demo.nes", table_, "script.txt", "--profile", profile_,
                             "-o", "first.png", "--label", "_Label_0000B0A1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  const ReadPicture picture = Picture("first.png");
  ASSERT_TRUE(picture.ok);
  // A page is 26 tiles wide and 6 high, which gives 208 by 48 pixels.
  EXPECT_EQ(picture.width, 26 * 8);
  EXPECT_EQ(picture.height, 6 * 8);
  // "Buy" in white on black: the first tile's glyph (B) lights pixels, the
  // fourth (after the string) none.
  const auto lit = [&](int column) {
    int count = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) count += picture.rgb[y * picture.width + column * 8 + x] != 0;
    }
    return count;
  };
  EXPECT_GT(lit(0), 10);
  EXPECT_EQ(lit(3), 0);
  EXPECT_EQ(picture.rgb[1 * picture.width + 1], 0xFFFEFFu) << "B's top left is ink";
}

TEST_F(PreviewSubcommandTest, TheSheetHoldsEveryStringAndTellsWhatDoesNotFit) {
  const std::string edited = test::Substitute(script_, ".TEXT\r\nBuy\r\n",
                                              ".TEXT\r\nSupercalifragilisticexpialidocious\r\n");
  // If the text to replace were not in the script, nothing would be too long and the later checks
  // would fail for a misleading reason; this stops the test first.
  ASSERT_NE(edited, script_);
  test::WriteFileText(dir_.File("script.txt"), edited);
  const CliResult run =
      Run({"preview", "demo.nes", table_, "script.txt", "--profile", profile_, "-o", "sheet.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Counts the line feeds before the word and adds 1, giving its line number counted from 1. The
  // warning must name the text's own line, not that of the .TEXT above it.
  const std::size_t line =
      std::count(edited.begin(), edited.begin() + edited.find("Supercal"), '\n') + 1;
  EXPECT_NE(run.err.find("script.txt:" + std::to_string(line) +
                         ":1: warning: the word 'Supercalifragilisticexpiali...' is longer than a "
                         "line (34 tiles of 26): the game breaks it\n"),
            std::string::npos)
      << run.err;
  const ReadPicture sheet = Picture("sheet.png");
  ASSERT_TRUE(sheet.ok);
  // A row for each string (the filler's emptied blocks too), one page wide,
  // 8 pixels around all.
  std::size_t blocks = 0;
  for (std::size_t at = edited.find(".TEXT\r\n"); at != std::string::npos;
       at = edited.find(".TEXT\r\n", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(sheet.width, 8 + 26 * 8 + 8);
  // Each block adds 48 pixels of page and an 8 pixel gap below it, after the 8 at the top: two
  // blocks would give 8 + 2 * 56 = 120.
  EXPECT_EQ(sheet.height, 8 + static_cast<int>(blocks) * (6 * 8 + 8));
  // The corner pixel belongs to the border, so it has the border's grey and not the black of a
  // page.
  EXPECT_EQ(sheet.rgb[0], 0x808080u);
}

// insert --profile: what does not fit is a warning line of the insertion,
// in the dry run and the real one alike, and never fails it.
TEST_F(PreviewSubcommandTest, InsertWithAProfileWarnsOfWhatDoesNotFit) {
  const std::string edited = test::Substitute(script_, ".TEXT\r\nBuy\r\n",
                                              ".TEXT\r\nSupercalifragilisticexpialidocious\r\n");
  test::WriteFileText(dir_.File("script.txt"), edited);
  const std::size_t line =
      std::count(edited.begin(), edited.begin() + edited.find("Supercal"), '\n') + 1;
  const std::string warning = "script.txt:" + std::to_string(line) +
                              ":1: warning: the word 'Supercalifragilisticexpiali...' is longer "
                              "than a line (34 tiles of 26): the game breaks it\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run"}, std::vector<std::string>{"-o", "out.nes"}}) {
    // One command line grows in stages: first without the profile, then with it, then with
    // --strict. Each outcome can thus be put down to the option just added.
    std::vector<std::string> run = {"insert", "demo.nes", table_, "script.txt"};
    run.insert(run.end(), args.begin(), args.end());
    const CliResult without = Run(run);
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.err.find("the game breaks it"), std::string::npos) << without.err;
    run.push_back("--profile");
    run.push_back(profile_);
    const CliResult with = Run(run);
    EXPECT_EQ(with.exitCode, 0) << with.err;
    EXPECT_NE(with.err.find(warning), std::string::npos) << with.err;
    run.push_back("--strict");  // asked for: then a warning is an error
    EXPECT_EQ(Run(run).exitCode, 1);
  }
}

TEST_F(PreviewSubcommandTest, RefusesWhatItCannotDrawWithTheReason) {
  test::WriteFileText(dir_.File("bad.h4preview"), "font-offset = 0x10\nfnt = 1\ncolumns = 2\n");
  struct Case {
    // "{table}" and "{profile}" stand for the paths found in SetUp and are replaced just before
    // the run.
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // a line of standard error
  };
  // Exit code 2 goes with a wrong command line, including an output that is also an input; 1 goes
  // with a profile or label that turns out to be unusable.
  const std::vector<Case> cases = {
      {{"preview", "demo.nes", "{table}", "script.txt", "-o", "x.png"},
       2,
       "h4text-cli preview: missing --profile FILE\n"},
      {{"preview", "demo.nes", "{table}", "script.txt", "--profile", "{profile}"},
       2,
       "h4text-cli preview: missing -o PNG\n"},
      {{"preview", "demo.nes", "{table}", "--profile", "{profile}", "-o", "x.png"},
       2,
       "h4text-cli preview: missing SCRIPT\n"},
      {{"preview", "demo.nes", "{table}", "script.txt", "--profile", "{profile}", "-o",
        "script.txt"},
       2,
       "h4text-cli preview: PNG must not be the ROM, TABLE, a SCRIPT or the profile\n"},
      {{"preview", "demo.nes", "{table}", "script.txt", "--profile", "bad.h4preview", "-o",
        "x.png"},
       1,
       "bad.h4preview:2: unknown key 'fnt'\nbad.h4preview: no lines\n"},
      {{"preview", "demo.nes", "{table}", "script.txt", "--profile", "{profile}", "-o", "x.png",
        "--label", "_Nowhere"},
       1,
       "h4text-cli preview: no string has the label _Nowhere.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(
          test::Substitute(test::Substitute(arg, "{table}", table_), "{profile}", profile_));
    }
    const CliResult run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.err << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_FALSE(test::ReadFileString(dir_.File("x.png")).size() > 0) << c.err;
  }
  // One case gives script.txt as the PNG to write, so this shows that the refusal came before the
  // file was opened for writing.
  EXPECT_EQ(test::ReadFileString(dir_.File("script.txt")), script_) << "the script is untouched";
}

}  // namespace
}  // namespace h4
