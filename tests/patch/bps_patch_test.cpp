/*
 * Checks BPS patches by making one from a source and a target, applying it to the source with the
 * tests' own applier and comparing the outcome with the target. One small patch is also compared
 * byte by byte, so that an error shared by maker and applier would still show. Fixed cases cover
 * the edges of sizes and runs, and seeded random rounds cover mixtures of them. The last tests
 * bound the patch's size and check that a wrong base or a damaged patch is refused.
 */
#include "patch/bps_patch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "support/bps_apply.h"
#include "support/case_name.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ApplyBpsPatch;

Bytes Pattern(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// The sizes are compared first so that the loop cannot index past the applied result. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectPatchTurnsInto(const Bytes& source, const Bytes& target) {
  const Bytes patch = MakeBpsPatch(source, target);
  const test::BpsResult result = ApplyBpsPatch(patch, source);
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.target.size(), target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    ASSERT_EQ(result.target[i], target[i]) << std::hex << "at 0x" << i;
  }
}

// Assembled by hand from the format's description: ABCD into ABxD.
TEST(BpsPatch, SmallPatchHasTheFormatsBytes) {
  const Bytes patch = MakeBpsPatch(Bytes{'A', 'B', 'C', 'D'}, Bytes{'A', 'B', 'x', 'D'});
  // The top bit marks a number's last byte, so 4 is stored as 0x84. An action is (length - 1) * 4
  // plus its kind, 0 for SourceRead and 1 for TargetRead: SourceRead of 2 gives 4, stored as 0x84,
  // and TargetRead of 1 gives 1, stored as 0x81.
  const Bytes body = {'B',  'P', 'S', '1', 0x84, 0x84, 0x80,  // sizes 4 and 4, no metadata
                      0x84,                                   // SourceRead of 2
                      0x81, 'x',                              // TargetRead of 1
                      0x80};                                  // SourceRead of 1
  // Three CRCs of four bytes follow the body: source, target and the patch itself. The last is not
  // compared below.
  ASSERT_EQ(patch.size(), body.size() + 12);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), patch.begin()));
  // CRC-32 of "ABCD" and "ABxD", little endian.
  const Bytes crcs = {0xA5, 0x20, 0x17, 0xDB, 0x9D, 0xCF, 0xA5, 0xE7};
  EXPECT_TRUE(std::equal(crcs.begin(), crcs.end(), patch.begin() + 11));
}

struct SizeCase {
  const char* name;
  std::size_t sourceSize;
  std::size_t targetSize;
  // Offsets changed in the target (below the source size).
  std::vector<std::size_t> changed;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name << " (" << c.sourceSize << " to " << c.targetSize << " bytes, " << c.changed.size()
      << " changed)";
}

class BpsRoundTripTest : public testing::TestWithParam<SizeCase> {};

TEST_P(BpsRoundTripTest, AppliesBackToTheTarget) {
  const SizeCase& c = GetParam();
  const Bytes source = Pattern(c.sourceSize, 1);
  Bytes target = Pattern(c.targetSize, 2);
  // The common part starts out equal. In a longer target the rest keeps the bytes of seed 2: from
  // 100 to 180 bytes, offsets 100 to 179.
  std::copy_n(source.begin(), std::min(c.sourceSize, c.targetSize), target.begin());
  // XOR with a nonzero value is sure to change the byte, but an offset listed twice would change
  // it back.
  for (const std::size_t at : c.changed) target[at] ^= 0x5A;
  ExpectPatchTurnsInto(source, target);
}

std::vector<std::size_t> EveryOther(std::size_t from, std::size_t to, std::size_t step) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = from; i < to; i += step) offsets.push_back(i);
  return offsets;
}

// One byte holds numbers up to 127. Two bytes start at 128, not at 0, and so reach 128 + 16384 - 1
// = 16511.
INSTANTIATE_TEST_SUITE_P(
    Cases, BpsRoundTripTest,
    testing::Values(
        SizeCase{"BothEmpty", 0, 0, {}}, SizeCase{"Unchanged", 300, 300, {}},
        SizeCase{"FirstByte", 300, 300, {0}}, SizeCase{"LastByte", 300, 300, {299}},
        SizeCase{"FirstAndLast", 2, 2, {0, 1}}, SizeCase{"EveryByte", 64, 64, EveryOther(0, 64, 1)},
        SizeCase{"EverySecondByte", 64, 64, EveryOther(1, 64, 2)},
        SizeCase{"EveryThirdByte", 64, 64, EveryOther(0, 64, 3)},
        SizeCase{"TargetLonger", 100, 180, {5}}, SizeCase{"TargetShorter", 180, 100, {99}},
        SizeCase{"FromNothing", 0, 50, {}}, SizeCase{"ToNothing", 50, 0, {}},
        // Lengths and sizes where the variable-length numbers
        // take one more byte.
        SizeCase{"SizeOneByteNumber", 127, 127, {3}}, SizeCase{"SizeTwoByteNumber", 128, 128, {3}},
        SizeCase{"SizeLastTwoByteNumber", 16511, 16511, {16510}},
        SizeCase{"SizeThreeByteNumber", 16512, 16512, {0}},
        SizeCase{"LongChangedRun", 0x30010, 0x30010, EveryOther(0x2F07D, 0x2FC50, 1)}),
    test::CaseName());

TEST(BpsPatch, RandomChangesApplyBack) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    const Bytes source = Pattern(rng() % 3000, rng());
    Bytes target = source;
    target.resize(rng() % 3 == 0 ? rng() % 3000 : source.size(), 0x33);
    const int changes = static_cast<int>(rng() % 40);
    // The resize may leave no bytes, and the modulo below would then divide by zero.
    for (int i = 0; i < changes && !target.empty(); ++i) {
      const std::size_t at = rng() % target.size();
      const std::size_t run = 1 + rng() % 8;
      for (std::size_t k = at; k < std::min(target.size(), at + run); ++k) {
        target[k] = static_cast<std::uint8_t>(rng());
      }
    }
    SCOPED_TRACE(round);
    ExpectPatchTurnsInto(source, target);
  }
}

// The patch holds the changes, not the image.
TEST(BpsPatch, SizeGrowsWithTheChangesNotTheImage) {
  const Bytes source = Pattern(0x40010, 3);
  Bytes target = source;
  for (std::size_t at : {0x10u, 0x2F07Du, 0x2F07Eu, 0x3FFFFu}) target[at] ^= 0xFF;
  EXPECT_LT(MakeBpsPatch(source, target).size(), 64u);
  ExpectPatchTurnsInto(source, target);
}

// The most common complaint about IPS patches: applied to the wrong image,
// they silently make garbage. A BPS patch names its base image.
TEST(BpsPatch, AnotherBaseImageIsRefused) {
  const Bytes source = Pattern(0x8000, 5);
  Bytes target = source;
  target[0x100] ^= 1;
  const Bytes patch = MakeBpsPatch(source, target);

  Bytes otherByte = source;
  // The patch does not change this byte, so only a checksum over the whole source can notice the
  // difference.
  otherByte[0x7FFF] ^= 0x80;
  EXPECT_EQ(ApplyBpsPatch(patch, otherByte).error, "source CRC mismatch");
  Bytes longer = source;
  longer.push_back(0);
  EXPECT_EQ(ApplyBpsPatch(patch, longer).error, "source size mismatch");
  EXPECT_EQ(ApplyBpsPatch(patch, target).error, "source CRC mismatch") << "already patched";

  Bytes damaged = patch;
  // The size 0x8000 takes three bytes, so the source size fills bytes 4 to 6 and the target size 7
  // to 9. The flipped bit falls in the target size, yet the patch's CRC must be what is reported.
  damaged[8] ^= 1;
  EXPECT_EQ(ApplyBpsPatch(damaged, source).error, "patch CRC mismatch");
}

}  // namespace
}  // namespace h4
