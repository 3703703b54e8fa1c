// h4text-cli info: the figures it prints are those of the system's own
// md5sum and sha1sum, of the file and of the file without its first 16
// bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::CliResult;

// The line of `out` that begins with `label`, without the label and the
// blanks after it.
std::string Field(const std::string& out, const std::string& label) {
  // The newline in front ties the label to the start of a line, so the text passed in must itself
  // begin with one for its first line to be found.
  const std::size_t at = out.find("\n" + label + ":");
  // The returned text names the absent label, so a failed comparison shows what was not printed.
  if (at == std::string::npos) return "(no " + label + " line)";
  // The 2 counts the newline and the colon around the label: for "Mapper" the search for the value
  // starts 8 characters after the match.
  const std::size_t value = out.find_first_not_of(' ', at + label.size() + 2);
  return out.substr(value, out.find('\n', value) - value);
}

// md5sum and sha1sum print the digest, blanks and then a file name, or "-" for standard input.
std::string FirstWord(const CliResult& result) {
  return result.out.substr(0, result.out.find(' '));
}

TEST(InfoSubcommand, FiguresAgreeWithMd5sumAndSha1sum) {
  test::TempDir dir;
  ASSERT_EQ(test::RunProgram(dir, H4_DEMO_PATH, {"demo.nes"}, dir.path()).exitCode, 0);
  const CliResult info = test::RunCli(dir, {"info", "demo.nes"}, dir.path());
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const std::string out = "\n" + info.out;
  // The size is 262144 bytes of PRG ROM plus the 16-byte header.
  EXPECT_EQ(Field(out, "File"), "demo.nes, 262160 bytes");
  EXPECT_EQ(Field(out, "Header"), "iNES");
  EXPECT_EQ(Field(out, "PRG ROM"), "262144 bytes (256 KiB)");
  EXPECT_EQ(Field(out, "CHR ROM"), "none (CHR RAM)");
  EXPECT_EQ(Field(out, "Mapper"), "1");

  struct Tool {
    const char* label;
    const char* command;
  };
  // tail -c +17 starts at the 17th byte and so drops 16, as the slice [16:] does in Python. The
  // blank after %08x gives FirstWord its place to cut, before the newline that print adds.
  const Tool tools[] = {
      {"MD5 (file)", "md5sum demo.nes"},
      {"SHA-1 (file)", "sha1sum demo.nes"},
      {"MD5 (without header)", "tail -c +17 demo.nes | md5sum"},
      {"SHA-1 (without header)", "tail -c +17 demo.nes | sha1sum"},
      {"CRC-32 (file)",
       "python3 -c 'import sys,zlib;print(\"%08x \" % "
       "zlib.crc32(open(sys.argv[1],\"rb\").read()))' demo.nes"},
      {"CRC-32 (without header)",
       "python3 -c 'import sys,zlib;print(\"%08x \" % "
       "zlib.crc32(open(sys.argv[1],\"rb\").read()[16:]))' demo.nes"},
  };
  for (const Tool& tool : tools) {
    // The commands go through sh because some of them are pipelines.
    const CliResult sum = test::RunProgram(dir, "sh", {"-c", tool.command}, dir.path());
    if (!sum.started || sum.exitCode != 0) {
      ADD_FAILURE() << "could not run " << tool.command << ": " << sum.err;
      // Going on to the next tool keeps one that cannot run from hiding the results of the others.
      continue;
    }
    EXPECT_EQ(Field(out, tool.label), FirstWord(sum)) << tool.label;
  }
}

TEST(InfoSubcommand, WrongCommandLinesAndMissingFiles) {
  test::TempDir dir;
  EXPECT_EQ(test::RunCli(dir, {"info"}, dir.path()).exitCode, 2);
  EXPECT_EQ(test::RunCli(dir, {"info", "a.nes", "b.nes"}, dir.path()).exitCode, 2);
  // A well-formed command whose file is absent gives 1, apart from the 2 of a wrong command line.
  const CliResult missing = test::RunCli(dir, {"info", "none.nes"}, dir.path());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace h4
