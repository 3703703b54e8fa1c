// The checksums file beside every patch the companion writes: sha1sum -c
// accepts it for the image the patch expects and, once a patcher apart from
// the program has applied it, for the result; its figures without header
// are those of the files without their first 16 bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(PatchChecksums, SideFileChecksWithSha1sumBeforeAndAfterPatching) {
  test::TempDir dir;
  const auto run = [&](const std::string& program, const std::vector<std::string>& args) {
    return test::RunProgram(dir, program, args, dir.path());
  };
  ASSERT_EQ(run(H4_DEMO_PATH, {"demo.nes"}).exitCode, 0);
  const std::string table = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
  const CliResult decoded =
      test::RunCli(dir, {"decode", "demo.nes", table, "--filled"}, dir.path());
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  test::WriteFileText(dir.File("de.txt"), Replaced(decoded.out, "\nBuy\r\n", "\nKaufen\r\n"));
  if (!run("sha1sum", {"--version"}).started || !run("python3", {"--version"}).started) {
    GTEST_SKIP() << "sha1sum or python3 is not available";
  }

  for (const std::string format : {"ips", "bps"}) {
    SCOPED_TRACE(format);
    const std::string patch = "halcyra4-de." + format;
    const CliResult made = test::RunCli(
        dir, {"insert", "demo.nes", table, "de.txt", "--" + format, patch}, dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string sums = test::ReadFileString(dir.File(patch + ".sha1"));
    // Before patching only the source is there to check.
    const CliResult before = run("sha1sum", {"-c", "--ignore-missing", patch + ".sha1"});
    EXPECT_EQ(before.exitCode, 0) << sums << before.out << before.err;
    EXPECT_EQ(before.out, "demo.nes: OK\n");

    // Applied apart from the program, under the name the file gives it.
    ASSERT_EQ(run("python3", {H4_PATCH_APPLY, "demo.nes", patch, "halcyra4-de.nes"}).exitCode, 0);
    const CliResult after = run("sha1sum", {"-c", "--strict", patch + ".sha1"});
    EXPECT_EQ(after.exitCode, 0) << sums << after.out << after.err;
    EXPECT_EQ(after.out, "demo.nes: OK\nhalcyra4-de.nes: OK\n");

    // The figures without header, in the comment lines.
    for (const std::string image : {"demo.nes", "halcyra4-de.nes"}) {
      const CliResult bare = run("sh", {"-c", "tail -c +17 " + image + " | sha1sum"});
      ASSERT_EQ(bare.exitCode, 0);
      EXPECT_NE(sums.find("#   " + image + ": " + bare.out.substr(0, 40) + "\n"), std::string::npos)
          << sums;
    }
    // A damaged image fails the check.
    std::vector<std::uint8_t> bytes = test::ReadFileBytes(dir.File("halcyra4-de.nes"));
    bytes[0x20] ^= 1;
    test::WriteFileBytes(dir.File("halcyra4-de.nes"), bytes);
    EXPECT_EQ(run("sha1sum", {"-c", patch + ".sha1"}).exitCode, 1);
    std::filesystem::remove(dir.File("halcyra4-de.nes"));
  }
}

}  // namespace
}  // namespace h4
