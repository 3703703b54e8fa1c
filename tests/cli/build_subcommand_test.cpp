// h4text-cli build and progress with the demo kit's project: two days of
// work, the original never written, progress counted against it, and a
// patch made on either day that, applied by a patcher apart from the
// program, turns the original into exactly that day's output.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;
using Bytes = std::vector<std::uint8_t>;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class BuildSubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path()).exitCode, 0);
    for (const char* name : {"demo.h4project", "demo.tbl"}) {
      std::filesystem::copy_file(std::string(H4_EXAMPLES_DIR) + "/" + name, dir_.File(name));
    }
    const CliResult decoded = Run({"decode", "demo.nes", "demo.tbl", "--filled"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    script_ = decoded.out;
    original_ = test::ReadFileBytes(dir_.File("demo.nes"));
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  // Builds with an IPS and a BPS patch and checks each against the output.
  void BuildAndCheckPatches() {
    const CliResult built = Run({"build", "demo.h4project", "--ips", "de.ips", "--bps", "de.bps"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(built.err.find("Warning: The original image"), std::string::npos) << built.err;
    EXPECT_EQ(test::ReadFileBytes(dir_.File("demo.nes")), original_) << "never written";
    const Bytes output = test::ReadFileBytes(dir_.File("demo-de.nes"));
    EXPECT_NE(output, original_);
    for (const char* patch : {"de.ips", "de.bps"}) {
      std::filesystem::remove(dir_.File("applied.nes"));
      const CliResult applied = test::RunProgram(
          dir_, "python3", {H4_PATCH_APPLY, "demo.nes", patch, "applied.nes"}, dir_.path());
      ASSERT_EQ(applied.exitCode, 0) << applied.err;
      EXPECT_TRUE(test::ReadFileBytes(dir_.File("applied.nes")) == output) << patch;
    }
  }

  test::TempDir dir_;
  std::string script_;
  Bytes original_;
};

TEST_F(BuildSubcommandTest, TwoDaysFromTheSameOriginal) {
  // Day 1: one string.
  script_ = Replaced(script_, "\nBuy\r\n", "\nKaufen\r\n");
  test::WriteFileText(dir_.File("demo-de.txt"), script_);
  BuildAndCheckPatches();
  CliResult progress = Run({"progress", "demo.h4project"});
  EXPECT_EQ(progress.exitCode, 0) << progress.err;
  EXPECT_EQ(progress.out, "Translated: 1 of 28 strings\n");

  // Day 2: another string; the output of day 1 is not the base.
  script_ = Replaced(script_, "\nSell\r\n", "\nVerkaufen\r\n");
  test::WriteFileText(dir_.File("demo-de.txt"), script_);
  BuildAndCheckPatches();
  progress = Run({"progress", "demo.h4project", "--list"});
  EXPECT_EQ(progress.exitCode, 0) << progress.err;
  EXPECT_TRUE(progress.out.ends_with("Translated: 2 of 28 strings\n")) << progress.out;
  EXPECT_EQ(progress.out.find("not translated: Kaufen"), std::string::npos) << progress.out;
}

// A project that names a preview profile: build and its dry run tell what
// does not fit the game's box, as insert --profile does, and build still
// writes the translation.
TEST_F(BuildSubcommandTest, AProjectsProfileWarnsOfWhatDoesNotFit) {
  std::filesystem::copy_file(std::string(H4_EXAMPLES_DIR) + "/demo.h4preview",
                             dir_.File("demo.h4preview"));
  const std::string project = test::ReadFileString(dir_.File("demo.h4project"));
  test::WriteFileText(dir_.File("demo.h4project"), project + "profile = demo.h4preview\n");
  script_ = Replaced(script_, "\nBuy\r\n", "\nSupercalifragilisticexpialidocious\r\n");
  test::WriteFileText(dir_.File("demo-de.txt"), script_);
  const std::string warning =
      ":1: warning: the word 'Supercalifragilisticexpiali...' is longer than a line (34 tiles of "
      "26): the game breaks it\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"build", "demo.h4project", "--dry-run"},
        std::vector<std::string>{"build", "demo.h4project"}}) {
    const CliResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
  }
  EXPECT_NE(test::ReadFileBytes(dir_.File("demo-de.nes")), original_);
  // Without the profile, no such warning.
  test::WriteFileText(dir_.File("demo.h4project"), project);
  const CliResult plain = Run({"build", "demo.h4project", "--dry-run"});
  EXPECT_EQ(plain.err.find("the game breaks it"), std::string::npos) << plain.err;
}

TEST_F(BuildSubcommandTest, AnotherOriginalIsAWarningAndFaultsNameTheLine) {
  test::WriteFileText(dir_.File("demo-de.txt"), script_);
  Bytes other = original_;
  other[0x20] ^= 1;
  test::WriteFileBytes(dir_.File("demo.nes"), other);
  const CliResult built = Run({"build", "demo.h4project", "--dry-run"});
  EXPECT_NE(
      built.err.find("Warning: The original image '" + dir_.File("demo.nes") + "' has the SHA-1 "),
      std::string::npos)
      << built.err;
  EXPECT_NE(built.err.find("not the project's base-sha1 064f7883b9e0d25cdec3b69e041d2ac747381f8c"),
            std::string::npos)
      << built.err;

  test::WriteFileText(dir_.File("bad.h4project"), "base = demo.nes\noutput demo.nes\n");
  const CliResult bad = Run({"build", "bad.h4project"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("Error: " + dir_.File("bad.h4project") + ":2: "), std::string::npos)
      << bad.err;
  EXPECT_EQ(Run({"build"}).exitCode, 2);
}

}  // namespace
}  // namespace h4
