// The demo kit as a newcomer uses it: h4demo writes the image, demo.tbl is
// its table, and the example Makefile drives the built h4text-cli through a
// translation project (pre-filled script once, then dry run, image, patch).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/cli_runner.h"
#include "support/ips_apply.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;
using test::ReadFileBytes;
using test::ReadFileString;
using Bytes = std::vector<std::uint8_t>;

// `text` with every `from` replaced by `to`; fails the test when there is none.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t count = 0;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  EXPECT_GT(count, 0u) << "not in the script: " << from;
  return text;
}

// `script` without its lines made of dashes alone: the demo's free room.
std::string WithoutDashLines(const std::string& script) {
  std::string kept;
  for (std::size_t at = 0; at < script.size();) {
    const std::size_t end = std::min(script.find('\n', at), script.size() - 1) + 1;
    const std::string_view line = std::string_view(script).substr(at, end - at);
    const std::size_t dashes = line.find_first_not_of('-');
    if (!(dashes > 0 && line.substr(dashes) == "\r\n")) kept += line;
    at = end;
  }
  return kept;
}

class DemoKitTest : public testing::Test {
 protected:
  void SetUp() override {
    const CliResult made = Run(H4_DEMO_PATH, {dir_.File("original.nes")});
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    std::filesystem::copy_file(std::string(H4_EXAMPLES_DIR) + "/demo.tbl", dir_.File("game.tbl"));
    std::filesystem::copy_file(std::string(H4_EXAMPLES_DIR) + "/Makefile", dir_.File("Makefile"));
    original_ = ReadFileBytes(dir_.File("original.nes"));
    if (!Run("make", {"--version"}).started) GTEST_SKIP() << "make is not installed";
  }

  CliResult Run(const std::string& program, const std::vector<std::string>& args) {
    return test::RunProgram(dir_, program, args, dir_.path());
  }
  CliResult Make(const std::string& target = "") {
    std::vector<std::string> args = {"H4TEXT=" + std::string(H4_CLI_PATH)};
    if (!target.empty()) args.push_back(target);
    return Run("make", args);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }

  test::TempDir dir_;
  Bytes original_;
};

TEST_F(DemoKitTest, ImageHoldsTheEnglishScriptInTheTableEncoding) {
  EXPECT_EQ(original_.size(), 0x40010u);
  EXPECT_EQ(std::string(original_.begin(), original_.begin() + 4), "NES\x1A");
  ASSERT_EQ(Make("script").exitCode, 0);
  const std::string script = ReadFileString(dir_.File("script.txt"));
  // Read back through demo.tbl, every string is plain text; pointer targets
  // carry labels, and some strings have no pointer.
  for (const char* block :
       {"_Label_0000B06D:\r\n; [0000B06D], Length: 21\r\n; Welcome to Halcyra, [Hero].\r\n"
        ".TEXT\r\nWelcome to Halcyra, [Hero].\r\n.ENDT\r\n",
        "\r\n\r\n; [0000B083], Length: 29\r\n; The harbour gate opens at dawn.\r\n",
        ".TEXT\r\nYou have [Gold] gold pieces.\r\n.ENDT\r\n",
        ".TEXT\r\nThe tide is turning. Hurry, [Hero]!\r\n.ENDT\r\n"}) {
    EXPECT_NE(script.find(block), std::string::npos) << "missing: " << block;
  }
  EXPECT_EQ(script.find("[$"), std::string::npos) << "a code the table cannot show";
  std::size_t labels = 0;
  for (std::size_t at = script.find("\r\n_Label_"); at != std::string::npos;
       at = script.find("\r\n_Label_", at + 1)) {
    ++labels;
  }
  EXPECT_EQ(labels, 11u) << "eleven pointers, each to a string of its own";
}

// The README's walk-through: translate three words, take the free room,
// make. The dry run passes, the image and the patch are built, the patch
// turns the original image into the built one, and the original is never
// written.
TEST_F(DemoKitTest, MakeBuildsTheTranslatedImageAndItsPatch) {
  ASSERT_EQ(Make("script").exitCode, 0);
  std::string script = ReadFileString(dir_.File("script.txt"));
  script = ReplaceAll(script, "\r\nBuy\r\n", "\r\nKaufen\r\n");
  script = ReplaceAll(script, "\r\nSell\r\n", "\r\nVerkaufen\r\n");
  script = ReplaceAll(script, "\r\nLeave\r\n", "\r\nGehen\r\n");
  test::WriteFileText(dir_.File("script.txt"), WithoutDashLines(script));

  const CliResult made = Make();
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  EXPECT_EQ(ReadFileString(dir_.File("room.txt")),
            "script.txt: inserted\n"
            "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
            "  used:    317 bytes in 29 strings\n"
            "  left:    2709 bytes\n"
            "  emptied: 10 strings will be written empty; the image holds text for them now\n"
            "  Translated: 3 of 28 strings\n"
            "  longest strings (bytes, string number, label):\n"
            "       31    #9  (no label)\n"
            "       29    #2  (no label)\n"
            "       28    #8  _Label_0000B0DA\n"
            "       26   #18  (no label)\n"
            "       24   #10  _Label_0000B117\n");
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(dir_.File("original.nes")), original_));

  const Bytes translated = ReadFileBytes(dir_.File("translated.nes"));
  ASSERT_EQ(translated.size(), original_.size());
  std::vector<test::IpsRecord> records;
  EXPECT_TRUE(test::SameBytes(
      test::ApplyIpsPatch(ReadFileBytes(dir_.File("translated.ips")), original_, records),
      translated));

  const CliResult decoded = Run(H4_CLI_PATH, {"decode", "translated.nes", "game.tbl"});
  for (const char* comment : {"\r\n; Kaufen\r\n", "\r\n; Verkaufen\r\n", "\r\n; Gehen\r\n"}) {
    EXPECT_NE(decoded.out.find(comment), std::string::npos) << "missing: " << comment;
  }

  const CliResult progress = Make("progress");
  EXPECT_EQ(progress.exitCode, 0) << progress.err;
  EXPECT_TRUE(progress.out.ends_with("Translated: 3 of 28 strings\n")) << progress.out;

  // Nothing changed since: nothing to do.
  const CliResult again = Make();
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out.find("h4text-cli insert"), std::string::npos) << again.out;
}

// The pre-filled script, inserted as it is, round-trips: no error, no
// warning (so --strict passes), and not one byte of the image changes. The
// string of filler that runs past the region's end is left out of it.
TEST_F(DemoKitTest, PrefilledScriptInsertsUnchangedAndChangesNoByte) {
  ASSERT_EQ(Make("script").exitCode, 0);
  const std::string script = ReadFileString(dir_.File("script.txt"));
  const std::string leftOut =
      "\r\n; Left out: this string runs past .END-TEXT; its bytes stay as they are.\r\n";
  const std::size_t at = script.find(leftOut);
  ASSERT_NE(at, std::string::npos) << "the last filler string is left out";
  EXPECT_EQ(script.find(leftOut, at + 1), std::string::npos) << "and only that one";
  EXPECT_EQ(script.find(".TEXT", at), std::string::npos) << "it is the region's last string";

  const CliResult inserted = Run(H4_CLI_PATH, {"insert", "original.nes", "game.tbl", "script.txt",
                                               "--strict", "-o", "same.nes"});
  EXPECT_EQ(inserted.exitCode, 0) << inserted.err;
  EXPECT_EQ(inserted.err.find("Warning"), std::string::npos) << inserted.err;
  EXPECT_EQ(inserted.err.find("Error"), std::string::npos) << inserted.err;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(dir_.File("same.nes")), original_));
}

// Text that does not fit: make stops at the dry run, shows the report, and
// builds nothing.
TEST_F(DemoKitTest, TextThatDoesNotFitStopsAtTheDryRun) {
  ASSERT_EQ(Make("script").exitCode, 0);
  std::string script = ReadFileString(dir_.File("script.txt"));
  // Two strings 200 bytes longer: more than the region's last, left-out
  // string leaves free.
  script = ReplaceAll(script, "\r\nBuy\r\n", "\r\nBuy" + std::string(200, 'y') + "\r\n");
  script = ReplaceAll(script, "\r\nSell\r\n", "\r\nSell" + std::string(200, 'l') + "\r\n");
  test::WriteFileText(dir_.File("script.txt"), script);
  const CliResult made = Make();
  EXPECT_NE(made.exitCode, 0);
  EXPECT_NE(made.out.find("script.txt: failed\n"), std::string::npos) << made.out;
  EXPECT_NE(made.err.find("Insert Error: Maximum position reached with data remaining. "),
            std::string::npos)
      << made.err;
  EXPECT_FALSE(Exists("room.txt"));
  EXPECT_FALSE(Exists("translated.nes"));
  EXPECT_FALSE(Exists("translated.ips"));
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(dir_.File("original.nes")), original_));
}

TEST_F(DemoKitTest, ScriptIsMadeOnceAndNeverOverwritten) {
  ASSERT_EQ(Make("script").exitCode, 0);
  test::WriteFileText(dir_.File("script.txt"), "the translator's work");
  const CliResult again = Make("script");
  EXPECT_NE(again.exitCode, 0);
  EXPECT_EQ(ReadFileString(dir_.File("script.txt")), "the translator's work");
}

}  // namespace
}  // namespace h4
