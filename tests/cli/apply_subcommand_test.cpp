// h4text-cli apply: a patch applied to the demo cartridge gives the image
// the patch was made for, and a patch that does not apply writes nothing.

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

// GoogleTest builds a new fixture for each test, so each one starts in its own folder with a
// freshly made demo.nes, and demo_ keeps that image's bytes as the baseline for comparisons.
class ApplySubcommandTest : public testing::Test {
 protected:
  void SetUp() override {
    // The demo program gets a bare file name and the test's folder as working folder, so the image
    // lands where Run() looks for it. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_EQ(test::RunProgram(dir_, H4_DEMO_PATH, {"demo.nes"}, dir_.path()).exitCode, 0);
    demo_ = test::ReadFileBytes(dir_.File("demo.nes"));
  }
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }
  test::TempDir dir_;
  Bytes demo_;
};

// An IPS patch of two records, one of them into the header when `header`.
Bytes TwoRecordIps(bool header) {
  // An IPS record is a 3-byte offset and a 2-byte length, both big-endian, then the data: 00 40
  // 00, 00 02, AB CD puts AB at 0x4000 and CD at 0x4001. The second record, 00 00 04, 00 01, 20,
  // sets byte 4, inside the 16-byte iNES header.
  if (header) {
    return {'P',  'A',  'T',  'C',  'H',  0x00, 0x40, 0x00, 0x00, 0x02, 0xAB,
            0xCD, 0x00, 0x00, 0x04, 0x00, 0x01, 0x20, 'E',  'O',  'F'};
  }
  return {'P', 'A', 'T', 'C', 'H', 0x00, 0x40, 0x00, 0x00, 0x02, 0xAB, 0xCD, 'E', 'O', 'F'};
}

TEST_F(ApplySubcommandTest, WritesThePatchedImageAndLeavesRomAlone) {
  test::WriteFileBytes(dir_.File("fix.ips"), TwoRecordIps(false));
  const CliResult applied = Run({"apply", "demo.nes", "fix.ips", "-o", "out.nes"});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  // IPS offsets count from the start of the file, header included, so they index the whole image
  // directly. Comparing complete images also catches a write outside the record.
  Bytes expected = demo_;
  expected[0x4000] = 0xAB;
  expected[0x4001] = 0xCD;
  EXPECT_EQ(test::ReadFileBytes(dir_.File("out.nes")), expected);
  EXPECT_EQ(test::ReadFileBytes(dir_.File("demo.nes")), demo_);
  EXPECT_NE(applied.err.find("Patch '" + dir_.File("fix.ips") +
                             "' was applied: 2 bytes of the ROM data changed."),
            std::string::npos)
      << applied.err;
}

TEST_F(ApplySubcommandTest, HeaderChangeOnlyWithTheHeaderOption) {
  test::WriteFileBytes(dir_.File("mapper.ips"), TwoRecordIps(true));
  const CliResult refused = Run({"apply", "demo.nes", "mapper.ips", "-o", "out.nes"});
  EXPECT_EQ(refused.exitCode, 1);
  // This check has to come before the next run, which creates out.nes from the same patch with
  // --header added.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
  const CliResult applied = Run({"apply", "demo.nes", "mapper.ips", "-o", "out.nes", "--header"});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(test::ReadFileBytes(dir_.File("out.nes"))[4], 0x20);
}

// A BPS made from the demo image refuses another image (here the demo with
// one byte changed), naming both checksums; nothing is written.
TEST_F(ApplySubcommandTest, BpsForAnotherImageIsRefusedNamingBothChecksums) {
  Bytes other = demo_;
  // One flipped bit leaves the length as it was, so comparing lengths cannot tell the two images
  // apart.
  other[0x100] ^= 1;
  test::WriteFileBytes(dir_.File("other.nes"), other);
  test::WriteFileBytes(dir_.File("fix.ips"), TwoRecordIps(false));
  ASSERT_EQ(Run({"apply", "demo.nes", "fix.ips", "-o", "target.nes"}).exitCode, 0);
  // The BPS is written by a few lines of Python, apart from the program: demo
  // to target in one TargetRead.
  const CliResult made =
      test::RunProgram(dir_, "python3",
                       {"-c",
                        "import sys,zlib\n"
                        "s=open(sys.argv[1],'rb').read();t=open(sys.argv[2],'rb').read()\n"
                        "def n(v):\n"
                        "  o=b''\n"
                        "  while True:\n"
                        "    x=v&0x7f;v>>=7\n"
                        "    if v==0: return o+bytes([0x80|x])\n"
                        "    o+=bytes([x]);v-=1\n"
                        "p=b'BPS1'+n(len(s))+n(len(t))+n(0)+n(((len(t)-1)<<2)|1)+t\n"
                        "p+=zlib.crc32(s).to_bytes(4,'little')+zlib.crc32(t).to_bytes(4,'little')\n"
                        "p+=zlib.crc32(p).to_bytes(4,'little')\n"
                        "open(sys.argv[3],'wb').write(p)\n",
                        "demo.nes", "target.nes", "fix.bps"},
                       dir_.path());
  // In the script, n() writes a number 7 bits at a time, low bits first, takes one off between
  // bytes and marks the last byte with 0x80: 128 becomes 00 80. The patch ends with the CRC-32 of
  // the source, of the target and of the patch bytes so far, each little-endian.
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Applying the patch to its own source first shows that it is well formed, so the refusal below
  // comes from the image and not from a malformed patch.
  const CliResult good = Run({"apply", "demo.nes", "fix.bps", "-o", "good.nes"});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(test::ReadFileBytes(dir_.File("good.nes")),
            test::ReadFileBytes(dir_.File("target.nes")));

  const CliResult refused = Run({"apply", "other.nes", "fix.bps", "-o", "out.nes"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
  const CliResult crcs = test::RunProgram(
      dir_, "python3",
      {"-c",
       "import sys,zlib\nprint('%08x %08x' % (zlib.crc32(open(sys.argv[1],'rb').read()), "
       "zlib.crc32(open(sys.argv[2],'rb').read())))",
       "demo.nes", "other.nes"},
      dir_.path());
  ASSERT_EQ(crcs.exitCode, 0);
  // The output is two 8-digit numbers with a space at index 8, so the second one starts at index
  // 9.
  const std::string expects = crcs.out.substr(0, 8);
  const std::string has = crcs.out.substr(9, 8);
  EXPECT_NE(refused.err.find("is made for another image: it expects one of 262160 bytes with "
                             "CRC-32 " +
                             expects + ", and the open image has 262160 bytes with CRC-32 " + has),
            std::string::npos)
      << refused.err;
}

TEST_F(ApplySubcommandTest, WrongCommandLines) {
  test::WriteFileBytes(dir_.File("fix.ips"), TwoRecordIps(false));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"apply", "demo.nes"},
        std::vector<std::string>{"apply", "demo.nes", "fix.ips"},
        std::vector<std::string>{"apply", "demo.nes", "fix.ips", "-o", "demo.nes"},
        std::vector<std::string>{"apply", "demo.nes", "fix.ips", "-o", "fix.ips"}}) {
    EXPECT_EQ(Run(args).exitCode, 2) << args.back();
  }
  EXPECT_EQ(test::ReadFileBytes(dir_.File("demo.nes")), demo_);
}

}  // namespace
}  // namespace h4
