// Apply patch: IPS and BPS patches read apart from the program's writers
// (hand-built records and actions) and through them, and every way a patch
// is refused leaving the image exactly as it was.

#include "patch/apply_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/program.h"
#include "patch/bps_patch.h"
#include "patch/export_patch.h"
#include "patch/ips_patch.h"
#include "patch/patch_reader.h"
#include "support/ips_apply.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// A small image: an iNES header, then 4 KiB and a bit of counting bytes, so
// that patches cross the loaded bytes' pages.
Bytes Image() {
  Bytes image(16 + 0x1400);
  const std::uint8_t header[] = {'N', 'E', 'S', 0x1A, 16, 0, 0x10, 0};
  std::copy(std::begin(header), std::end(header), image.begin());
  for (std::size_t i = 16; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
  return image;
}

// IPS records, built by hand: offset (3 bytes), size (2), bytes; a run is
// size 0, count (2), byte.
struct Ips {
  // The mark is there from the start, so bytes taken without End() are a patch that never reaches
  // its EOF; one refusal case uses exactly that.
  Bytes bytes = {'P', 'A', 'T', 'C', 'H'};
  // Takes 1 to 65535 bytes of data: Head keeps only the low 16 bits of the size, and a size of 0
  // would be read as a run. Returns the builder itself so that records chain in the order the
  // reader meets them.
  Ips& Record(std::uint32_t offset, const Bytes& data) {
    Head(offset, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  Ips& Run(std::uint32_t offset, std::uint16_t count, std::uint8_t value) {
    // The zero size is what marks a run; the real count follows in two bytes, high byte first, so
    // a count of 0x20 is written as 00 20 before the value.
    Head(offset, 0);
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count), value});
    return *this;
  }
  Bytes End(std::optional<std::uint32_t> truncate = std::nullopt) {
    // Works on a copy, so the builder stays open and does not gain the EOF mark.
    Bytes done = bytes;
    done.insert(done.end(), {'E', 'O', 'F'});
    // The optional size after EOF is three bytes, high byte first: 5136 becomes 00 14 10. Without
    // it the patch stops right at EOF.
    if (truncate) {
      done.insert(done.end(), {static_cast<std::uint8_t>(*truncate >> 16),
                               static_cast<std::uint8_t>(*truncate >> 8),
                               static_cast<std::uint8_t>(*truncate)});
    }
    return done;
  }
  // Offsets have 24 bits and sizes 16, both high byte first; higher bits are dropped silently, so
  // callers must stay within those ranges.
  void Head(std::uint32_t offset, std::uint32_t size) {
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 8),
                  static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(size >> 8),
                  static_cast<std::uint8_t>(size)});
  }
};

// BPS actions, built by hand from the format's description.
struct Bps {
  Bytes bytes = {'B', 'P', 'S', '1'};
  // Writes a BPS number in groups of 7 bits, lowest first, with the high bit set on the last byte.
  // For 5136 the low group is 0x10 and 40 is left; that is lowered to 39, so the bytes are 10 A7,
  // and a reader gets 16 + (39 + 1) * 128 = 5136.
  void Number(std::uint64_t value) {
    while (true) {
      const std::uint8_t low = value & 0x7F;
      value >>= 7;
      if (value == 0) {
        bytes.push_back(0x80 | low);
        return;
      }
      bytes.push_back(low);
      // Each further byte implies at least one more unit of its group, so that unit is taken off
      // here. Without this step a reader would decode 5136 as 5264.
      --value;
    }
  }
  Bps(std::uint64_t source, std::uint64_t target) {
    Number(source);
    Number(target);
    // The length of the metadata: there is none, so the actions follow directly.
    Number(0);
  }
  Bps& Action(int kind, std::uint64_t length) {
    // The kind takes the low two bits and the length is stored less one, so length must be at
    // least 1; a 0 would wrap around. Action(1, 3) gives 2 * 4 + 1 = 9, the single byte 0x89.
    Number(((length - 1) << 2) | static_cast<std::uint64_t>(kind));
    return *this;
  }
  Bps& Relative(std::int64_t delta) {
    // The sign sits in the lowest bit and the magnitude above it: -1147 is written as 1147 * 2 + 1
    // = 2295. It belongs right after an Action of kind 2 or 3, which are the ones that carry an
    // offset.
    Number((static_cast<std::uint64_t>(delta < 0 ? -delta : delta) << 1) | (delta < 0 ? 1 : 0));
    return *this;
  }
  Bps& Data(const Bytes& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  // The caller supplies both image checksums, so a test can give one that does not fit its images.
  // The words go out low byte first, source before target.
  Bytes End(std::uint32_t sourceCrc, std::uint32_t targetCrc) {
    Bytes done = bytes;
    for (const std::uint32_t word : {sourceCrc, targetCrc}) {
      for (int s = 0; s < 32; s += 8) done.push_back(static_cast<std::uint8_t>(word >> s));
    }
    // Taken only after the two words above are in, because the patch's own checksum covers
    // everything before itself, those words included.
    const std::uint32_t own = Crc32(done);
    for (int s = 0; s < 32; s += 8) done.push_back(static_cast<std::uint8_t>(own >> s));
    return done;
  }
};

TEST(ReadPatch, HandBuiltIpsRecordsRunsAndOverlaps) {
  const Bytes image = Image();
  Bytes expected = image;
  expected[0x20] = 0xAA;
  expected[0x21] = 0xBB;
  // The run crosses 0x1000, so it spans two of the loaded bytes' pages.
  for (std::size_t i = 0x0FF0; i < 0x1010; ++i) expected[i] = 0x77;
  expected[0x1000] = 0x01;  // a later record over the run wins
  expected[image.size() - 1] = 0x99;
  // The third record falls inside the run and the fourth ends exactly at the image's end, the last
  // place a record may reach. The size after EOF equals the image's own, so it cuts nothing and is
  // accepted.
  const Bytes patch = Ips()
                          .Record(0x20, {0xAA, 0xBB})
                          .Run(0x0FF0, 0x20, 0x77)
                          .Record(0x1000, {0x01})
                          .Record(static_cast<std::uint32_t>(image.size() - 1), {0x99})
                          .End(static_cast<std::uint32_t>(image.size()));
  const PatchedImage patched = ReadPatch(image, patch, "p.ips");
  ASSERT_TRUE(patched.bytes) << testing::PrintToString(patched.errorLines);
  EXPECT_EQ(*patched.bytes, expected);
  EXPECT_FALSE(patched.changesHeader);
  // Offset 15 is the last byte of the 16-byte header and 16 the first byte after it, so these two
  // lines pin both sides of the boundary.
  EXPECT_TRUE(ReadPatch(image, Ips().Record(15, {1}).End(), "h.ips").changesHeader);
  EXPECT_FALSE(ReadPatch(image, Ips().Record(16, {1}).End(), "h.ips").changesHeader);
}

TEST(ReadPatch, HandBuiltBpsWithEveryAction) {
  const Bytes image = Image();
  Bytes expected = image;
  // 0..99 from the source; 3 bytes from the patch; 20 bytes copied from the
  // source at 0x500; a run of 30 copying the byte before it; the rest read.
  expected[100] = 1;
  expected[101] = 2;
  expected[102] = 3;
  std::copy_n(image.begin() + 0x500, 20, expected.begin() + 103);
  std::fill_n(expected.begin() + 123, 30, expected[122]);
  // 100 + 3 + 20 + 30 = 153 bytes are written before this last stretch, which leaves 4983.
  const std::size_t rest = image.size() - 153;
  Bps bps(image.size(), image.size());
  // Kinds 0 to 3 are SourceRead, TargetRead, SourceCopy and TargetCopy. The source offset starts
  // at 0, so 0x500 is absolute here, and after the 20 bytes it stands at 1300.
  bps.Action(0, 100).Action(1, 3).Data({1, 2, 3}).Action(2, 20).Relative(0x500);
  // TargetCopy has an offset of its own, also starting at 0. The output stands at 123, so a copy
  // from 122 reads bytes it has just written, and byte by byte it repeats the one at 122; a block
  // copy would get this wrong.
  bps.Action(3, 30).Relative(122);
  // SourceRead is at the output's own place; a SourceCopy back to 153 then.
  bps.Action(2, rest).Relative(153 - (0x500 + 20));
  const Bytes patch = bps.End(Crc32(image), Crc32(expected));
  const PatchedImage patched = ReadPatch(image, patch, "p.bps");
  ASSERT_TRUE(patched.bytes) << testing::PrintToString(patched.errorLines);
  EXPECT_EQ(*patched.bytes, expected);
}

TEST(ReadPatch, WhatTheProgramWritesReadsBack) {
  const Bytes before = Image();
  Bytes after = before;
  // The places are the first two bytes after the header, a lone byte, a pair on both sides of the
  // 0x1000 page boundary, and the last byte. XOR with a nonzero value makes sure each one really
  // changes.
  for (const std::size_t at : {std::size_t{0x10}, std::size_t{0x11}, std::size_t{0x800},
                               std::size_t{0xFFF}, std::size_t{0x1000}, before.size() - 1}) {
    after[at] ^= 0x5A;
  }
  // Only the IPS writer can come back empty, since that format cannot address every offset; the
  // BPS writer returns its bytes directly.
  const std::optional<Bytes> ips = MakeIpsPatch(before, after);
  ASSERT_TRUE(ips);
  for (const Bytes& patch : {*ips, MakeBpsPatch(before, after)}) {
    // Both formats go in under the same name without an extension, so the reader has to tell them
    // apart by their content.
    const PatchedImage patched = ReadPatch(before, patch, "p");
    ASSERT_TRUE(patched.bytes) << testing::PrintToString(patched.errorLines);
    EXPECT_EQ(*patched.bytes, after);
  }
}

struct RefusalCase {
  const char* name;
  Bytes patch;
  // The first Log line, "{name}" standing for the patch's name.
  std::string firstLine;
};

TEST(ApplyPatch, RefusedPatchesChangeNothing) {
  const Bytes image = Image();
  const auto size = static_cast<std::uint32_t>(image.size());
  Bytes other = image;
  other[0x100] ^= 0xFF;
  Bytes target = image;
  target[0x200] = 1;
  Bytes damagedBps = MakeBpsPatch(image, target);
  // Byte 8 comes after the 4-byte mark and the two sizes of two bytes each. The checksum at the
  // end is left as it was, so it no longer matches.
  damagedBps[8] ^= 1;
  const Bytes grown(image.size() + 1, 0);
  // Several IPS cases begin with a valid record at 0x20, so a reader that wrote while it was still
  // checking would leave a changed byte behind. In the out-of-bounds BPS case the source and own
  // checksums are right, so that only the action can be refused: 10 bytes from 5131 end at 5141,
  // past 5136.
  const RefusalCase cases[] = {
      {"IPS record one byte past the end", Ips().Record(0x20, {1}).Record(size - 1, {1, 2}).End(),
       "Error: The IPS patch '{name}' writes past the end of the ROM data: its record at "
       "0x00140F of 2 bytes ends at 0x001411, and the image has 5136 bytes."},
      {"IPS run past the end", Ips().Run(size - 4, 5, 0xFF).End(),
       "Error: The IPS patch '{name}' writes past the end of the ROM data: its record at "
       "0x00140C of 5 bytes ends at 0x001411, and the image has 5136 bytes."},
      {"IPS without EOF", Ips().Record(0x20, {1}).bytes,
       "Error: The IPS patch '{name}' ends without its EOF mark."},
      {"IPS cut inside a record", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 0x20, 0, 4, 1},
       "Error: The IPS patch '{name}' ends inside a record."},
      {"IPS that cuts the image short", Ips().Record(0x20, {1}).End(size - 16),
       "Error: The IPS patch '{name}' cuts the ROM data to 5120 bytes; the image keeps its size "
       "of 5136 bytes."},
      {"BPS for another image", MakeBpsPatch(other, target),
       "Error: The BPS patch '{name}' is made for another image: it expects one of 5136 bytes "
       "with CRC-32 " +
           [&] {
             // Eight hex digits and the terminating zero; %08x keeps leading zeros, so the length
             // is fixed.
             char t[9];
             std::snprintf(t, sizeof t, "%08x", Crc32(other));
             return std::string(t);
           }() +
           ", and the open image has 5136 bytes with CRC-32 " +
           [&] {
             char t[9];
             std::snprintf(t, sizeof t, "%08x", Crc32(image));
             return std::string(t);
           }() +
           "."},
      {"BPS damaged", damagedBps,
       "Error: The BPS patch '{name}' is damaged: its own checksum does not match its content."},
      {"BPS that grows the image", MakeBpsPatch(image, grown),
       "Error: The BPS patch '{name}' makes an image of 5137 bytes; the ROM data keeps its size "
       "of 5136 bytes."},
      {"BPS reading past the source",
       Bps(image.size(), image.size()).Action(2, 10).Relative(size - 5).End(Crc32(image), 0),
       "Error: The BPS patch '{name}' is damaged: an action reaches out of bounds."},
      {"neither", Bytes{'P', 'K', 3, 4}, "Error: '{name}' is not an IPS or BPS patch."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    RomImage rom = LoadedRomImage(image, "/work/game.nes");
    ScriptedWindow window;
    EXPECT_EQ(ApplyPatchBytes(rom, window, "/work/fix.patch", c.patch), -1);
    std::string first = c.firstLine;
    // 6 is the length of "{name}". Each case's line must hold that mark, or replace throws on the
    // position find returns.
    first.replace(first.find("{name}"), 6, "/work/fix.patch");
    EXPECT_EQ(window.LogLines(), (Lines{first, "       Nothing was changed."}));
    EXPECT_EQ(rom.Buffers->RomData, image);
    EXPECT_FALSE(rom.RomModified);
    // The refusal comes before any question, even for the grown BPS image, whose zeros would also
    // overwrite the header.
    EXPECT_TRUE(window.questions.empty());
  }
}

// A header change is applied only after a Yes to a question naming it.
TEST(ApplyPatch, HeaderChangeAsksFirst) {
  const Bytes image = Image();
  // One record lies in the header and one outside it, so the test can see that a refused question
  // holds back the whole patch and not just the header byte.
  const Bytes patch = Ips().Record(4, {32}).Record(0x40, {7}).End();
  for (const ScriptedWindow::Reply reply :
       {ScriptedWindow::Reply::kNo, ScriptedWindow::Reply::kEscape, ScriptedWindow::Reply::kYes}) {
    RomImage rom = LoadedRomImage(image, "/work/game.nes");
    ScriptedWindow window;
    window.yesNoAnswers.push_back(reply);
    const bool yes = reply == ScriptedWindow::Reply::kYes;
    EXPECT_EQ(ApplyPatchBytes(rom, window, "/work/big.ips", patch), yes ? 0 : -1);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, HeaderChangeQuestion("/work/big.ips"));
    // The line above compares with the program's own function and would follow any rewording; this
    // one pins that the question names the header.
    EXPECT_NE(window.questions[0].text.find("16-byte iNES header"), std::string::npos);
    EXPECT_EQ(rom.RomModified, yes);
    EXPECT_EQ(rom.Buffers->RomData[4], yes ? 32 : 16);
    EXPECT_EQ(rom.Buffers->RomData[0x40], yes ? 7 : image[0x40]);
    if (!yes) {
      EXPECT_EQ(window.LogLines(),
                (Lines{"The patch '/work/big.ips' was not applied; nothing was changed."}));
    }
  }
}

// Applied, the patch is an unsaved change like an insertion: the image
// counts as modified, and the patch since load (what Export writes) still
// turns the file as loaded into the image as it stands.
TEST(ApplyPatch, AppliedPatchIsAnOrdinaryUnsavedChange) {
  const Bytes image = Image();
  RomImage rom = LoadedRomImage(image, "/work/game.nes");
  ScriptedWindow window;
  // 3 + 16 = 19 bytes, and each differs from what Image() holds there, so the number in the log
  // counts real changes.
  const Bytes patch = Ips().Record(0x30, {1, 2, 3}).Run(0x1100, 0x10, 0xEE).End();
  ASSERT_EQ(ApplyPatchBytes(rom, window, "/work/gfx.ips", patch), 0);
  EXPECT_EQ(window.LogLines(),
            (Lines{"Patch '/work/gfx.ips' was applied: 19 bytes of the ROM data changed.",
                   kProcessCompleted}));
  EXPECT_TRUE(rom.RomModified);
  const PatchSinceLoad since = MakePatchSinceLoad(rom, PatchFormat::kIps);
  ASSERT_TRUE(since.bytes);
  std::vector<test::IpsRecord> records;
  // Compared by effect, not byte for byte: the exported patch may split its records differently
  // from the one applied.
  EXPECT_EQ(test::ApplyIpsPatch(*since.bytes, image, records), rom.Buffers->RomData);
  EXPECT_EQ(LoadedImageBytes(rom), image);
}

TEST(ApplyPatch, CommandAndFileNeedAnImageAndAReadableFile) {
  ScriptedWindow none;
  // With no image loaded the command must stop before it opens a file dialog.
  RomImage empty;
  ApplyPatchCommand(empty, none);
  EXPECT_EQ(none.LogLines(), (Lines{kNoRomFileLoaded}));
  EXPECT_TRUE(none.dialogs.empty());

  test::TempDir dir;
  RomImage rom = LoadedRomImage(Image(), "/work/game.nes");
  ScriptedWindow window;
  const std::string missing = dir.File("none.ips");
  window.openAnswers.push_back(missing);
  ApplyPatchCommand(rom, window);
  ASSERT_EQ(window.dialogs.size(), 1u);
  EXPECT_EQ(window.dialogs[0].setup.title, "Apply a patch to the ROM data...");
  EXPECT_EQ(window.LogLines(), (Lines{"Error: Could not open PATCH file '" + missing + "'.",
                                      "       No such file or directory."}));

  const std::string good = dir.File("good.ips");
  test::WriteFileBytes(good, Ips().Record(0x30, {9}).End());
  // A new window keeps this run's answers and log apart from the failed one, while the same image
  // is used again to show that the failure left it usable.
  ScriptedWindow second;
  second.openAnswers.push_back(good);
  ApplyPatchCommand(rom, second);
  EXPECT_EQ(rom.Buffers->RomData[0x30], 9);
}

}  // namespace
}  // namespace h4
