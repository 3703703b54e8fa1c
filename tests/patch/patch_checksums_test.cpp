// The checksums file Export IPS/BPS patch writes beside the patch, from the
// file as loaded or from a project's original.

#include "patch/patch_checksums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_digest.h"
#include "common/sha1.h"
#include "patch/export_patch.h"
#include "support/bps_apply.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PatchChecksums, ResultNames) {
  struct Case {
    const char* patch;
    const char* source;
    const char* result;
  };
  // The result takes the patch's name and the source's extension, in the source's own letter case,
  // or .nes where the source has none. The second row would give the source's own name,
  // halcyra4.nes, so "-patched" is added to keep the two apart.
  const Case cases[] = {
      {"/a/halcyra4-de.ips", "/b/halcyra4.nes", "halcyra4-de.nes"},
      {"halcyra4.bps", "halcyra4.nes", "halcyra4-patched.nes"},
      {"fix.ips", "game", "fix.nes"},
      {"fix", "game.NES", "fix.NES"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatchResultName(c.patch, c.source), c.result) << c.patch << " " << c.source;
  }
  // The suffix is added after the patch's extension, so an IPS and a BPS patch of the same name
  // get separate checksum files.
  EXPECT_EQ(PatchChecksumsPath("/a/x.ips"), "/a/x.ips.sha1");
}

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Only the iNES mark is fixed; the fill covers the rest, header bytes 4 to 15 included, so two
// fills give two clearly different sources.
Bytes Image(std::uint8_t fill) {
  Bytes image(0x2000, fill);
  image[0] = 'N';
  image[1] = 'E';
  image[2] = 'S';
  image[3] = 0x1A;
  return image;
}

// From the file as loaded, and from a base (a project's original): the file
// names the source the patch was made from, and the patch applies to it.
TEST(PatchChecksums, ExportWritesTheSideFileForItsSource) {
  test::TempDir dir;
  const Bytes loaded = Image(0x11);
  RomImage rom = LoadedRomImage(loaded, dir.File("work.nes"));
  // Has to come before the write below: it keeps the loaded bytes of that range, and without them
  // no patch from the loaded file can be made.
  rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, 0x100, 0x101);
  rom.Buffers->RomData[0x100] = 0x99;
  const Bytes now = rom.Buffers->RomData;

  test::ScriptedWindow window;
  const std::string patch = dir.File("de.bps");
  ASSERT_EQ(ExportPatch(rom, window, patch, PatchFormat::kBps), 0);
  const auto sha1 = [](const Bytes& b) { return HexDigest(Sha1Of(b)); };
  // Skips the 16-byte header, so the image must be at least that long.
  const auto bare = [](const Bytes& b) { return HexDigest(Sha1Of(std::span(b).subspan(16))); };
  // Files are named without their folders. Only the last two lines lack a "#", and they have the
  // digest, two spaces and name that sha1sum -c reads.
  EXPECT_EQ(Text(test::ReadFileBytes(patch + ".sha1")),
            "# de.bps turns work.nes into de.nes.\n"
            "# Check an image before patching: sha1sum -c --ignore-missing de.bps.sha1\n"
            "# SHA-1 without the 16-byte iNES header (as ROM lists give it):\n"
            "#   work.nes: " +
                bare(loaded) + "\n#   de.nes: " + bare(now) + "\n" + sha1(loaded) + "  work.nes\n" +
                sha1(now) + "  de.nes\n");

  const Bytes original = Image(0x22);
  // The base brings its own result path, so the file must now say translated.nes and not the
  // de.nes derived from the patch's name.
  const PatchBase base{original, dir.File("original.nes"), dir.File("out/translated.nes")};
  window.yesNoAnswers.push_back(true);  // replace the first patch
  ASSERT_EQ(ExportPatch(rom, window, patch, PatchFormat::kBps, {}, &base), 0);
  const std::string sums = Text(test::ReadFileBytes(patch + ".sha1"));
  EXPECT_NE(sums.find(sha1(original) + "  original.nes\n" + sha1(now) + "  translated.nes\n"),
            std::string::npos)
      << sums;
  // A BPS patch carries its source's checksum, so applying without an error shows that it was made
  // from the original and not from the loaded file.
  const test::BpsResult applied = test::ApplyBpsPatch(test::ReadFileBytes(patch), original);
  EXPECT_EQ(applied.error, "");
  EXPECT_TRUE(applied.target == now);
}

}  // namespace
}  // namespace h4
