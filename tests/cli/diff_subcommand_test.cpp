// h4text-cli diff: the demo cartridge against images built from translated
// scripts lists exactly the strings the translation changed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;

// Makes a fresh demo image for each test, decodes it into a pre-filled script, inserts an edited
// copy of that script to get a second image, and checks what diff prints for the pair. Each build
// starts again from the script that the setup decoded, so edits never add up across calls. The
// edited script stays in the temporary directory under a fixed name, and the patch test inserts it
// again to make patches of the same edits.
class DiffSubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    const CliResult made = test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path());
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    table_ = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
    // With --filled the blocks hold the original text, which lets Build find a block by its text
    // and leaves unedited strings as they were.
    const CliResult decoded = Run({"decode", "demo.nes", table_, "--filled"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    filled_ = decoded.out;
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  // The demo image with the pre-filled script's blocks edited: each pair
  // replaces a block's whole line.
  void Build(const std::vector<std::pair<std::string, std::string>>& edits,
             const std::string& image) {
    std::string script = filled_;
    for (const auto& [from, to] : edits) {
      // Including the .TEXT line in the search keeps a match from landing on the same words
      // elsewhere in the script, and the closing CR LF keeps "Buy" from matching a longer line
      // that begins with it.
      const std::size_t at = script.find(".TEXT\r\n" + from + "\r\n");
      ASSERT_NE(at, std::string::npos) << from;
      // The 7 skips ".TEXT" and its CR LF (5 + 2). The line's own CR LF stays, so a replacement
      // needs none at its end but may hold one inside to make two lines.
      script.replace(at + 7, from.size(), to);
    }
    test::WriteFileText(dir_.File("script.txt"), script);
    const CliResult inserted = Run({"insert", "demo.nes", table_, "script.txt", "-o", image});
    ASSERT_EQ(inserted.exitCode, 0) << inserted.err;
  }

  test::TempDir dir_;
  std::string table_;
  std::string filled_;
};

TEST_F(DiffSubcommandTest, ListsExactlyTheStringsTheTranslationChanged) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> ids;
  };
  // A longer string can shift those behind it, yet a string that only moved is not expected among
  // the ids.
  const std::vector<Case> cases = {
      {"Nothing", {}, {}},
      {"TwoThatGrow",
       {{"Buy", "Kaufen"}, {"Sell", "Verkaufen"}},
       {"_Label_0000B0A1", "_Label_0000B0A5"}},
      {"OneThatShrinksAndOneOfTwoLines",
       {{"Welcome to Halcyra, [Hero].", "Hallo!"}, {"Leave", "Gehen\r\nraus"}},
       {"_Label_0000B06D", "_Label_0000B0AA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.edits, "translated.nes");
    const CliResult diff = Run({"diff", "demo.nes", "translated.nes", table_});
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    std::vector<std::string> ids;
    for (std::size_t at = 0; at < diff.out.size();) {
      const std::size_t end = diff.out.find('\n', at);
      const std::string line = diff.out.substr(at, end - at);
      // Text lines begin with "- " or "+ ", so only a heading can match. The id ends at the first
      // blank: "_Label_0000B0A1 (0000B0A1 -> 0000B0A1)" gives "_Label_0000B0A1".
      if (line.starts_with("_Label_")) ids.push_back(line.substr(0, line.find(' ')));
      at = end + 1;
    }
    EXPECT_EQ(ids, c.ids) << diff.out;
    EXPECT_TRUE(diff.out.ends_with(std::to_string(c.ids.size()) + " of 29 strings differ\n"))
        << diff.out;
  }
}

TEST_F(DiffSubcommandTest, ShowsOldAndNewTextAndWritesCsv) {
  Build({{"Buy", "Kaufen"}, {"Leave", "Gehen\r\nraus"}}, "translated.nes");
  const CliResult diff = Run({"diff", "demo.nes", "translated.nes", table_});
  // Kaufen is three characters longer than Buy, which moves Leave from B0AA to B0AD. Sell lies
  // between them and is not listed, as its text is the same. The line break in the script adds
  // nothing to the text shown, hence "Gehenraus".
  EXPECT_EQ(diff.out,
            "_Label_0000B0A1 (0000B0A1 -> 0000B0A1)\n"
            "- Buy\n"
            "+ Kaufen\n"
            "\n"
            "_Label_0000B0AA (0000B0AA -> 0000B0AD)\n"
            "- Leave\n"
            "+ Gehenraus\n"
            "\n"
            "2 of 29 strings differ\n");
  const CliResult csv = Run({"diff", "demo.nes", "translated.nes", table_, "--csv"});
  EXPECT_EQ(csv.out,
            "id,old address,new address,old,new\r\n"
            "_Label_0000B0A1,0000B0A1,0000B0A1,Buy,Kaufen\r\n"
            "_Label_0000B0AA,0000B0AA,0000B0AD,Leave,Gehenraus\r\n");
}

// A patch in ROM_B's place is applied to ROM_A in memory: the comparison is
// the one of the image the patch makes.
TEST_F(DiffSubcommandTest, APatchStandsForTheImageItMakes) {
  Build({{"Buy", "Kaufen"}}, "translated.nes");
  for (const std::string kind : {"--ips", "--bps"}) {
    SCOPED_TRACE(kind);
    // Both kinds are written to the same name without an extension, so the name cannot tell diff
    // which format it reads.
    const CliResult made = Run({"insert", "demo.nes", table_, "script.txt", kind, "patch"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(Run({"diff", "demo.nes", "patch", table_}).out,
              Run({"diff", "demo.nes", "translated.nes", table_}).out);
  }
  // A BPS patch made for another image is refused with the patch's own
  // error lines.
  ASSERT_EQ(Run({"insert", "demo.nes", table_, "script.txt", "--bps", "patch.bps"}).exitCode, 0);
  // A BPS patch carries a checksum of its source image. This one was made from demo.nes, so
  // translated.nes does not match it.
  const CliResult refused = Run({"diff", "translated.nes", "patch.bps", table_});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Error: "), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
}

}  // namespace
}  // namespace h4
