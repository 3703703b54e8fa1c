/*
 * Checks how a cartridge image is identified from its raw bytes: the header fields, the digests
 * with and without the header, and the text lines that show them. The images are built in memory
 * by one helper, which lays chosen fields over a zeroed header, and the tests append a body where
 * digests or sizes need one. No state is shared between the tests.
 */
#include "rom/image_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_digest.h"

namespace h4 {
namespace {

// Puts the given fields from byte 4 on, right after the four signature bytes. Fields left out stay
// zero, and those past the end of the header are dropped.
std::vector<std::uint8_t> Header(std::vector<std::uint8_t> fields) {
  std::vector<std::uint8_t> file(kInesHeaderSize, 0);
  file[0] = 'N';
  file[1] = 'E';
  file[2] = 'S';
  file[3] = 0x1A;
  for (std::size_t i = 0; i < fields.size() && 4 + i < file.size(); ++i) file[4 + i] = fields[i];
  return file;
}

struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> file;
  HeaderFormat format;
  // Sizes are in bytes, not header units: 16 in byte 4 means 16 * 0x4000 = 0x40000.
  std::uint64_t prg;
  std::uint64_t chr;
  int mapper;
  int submapper;
};

TEST(ImageIdentity, ReadsTheHeaderFields) {
  // The mapper number is pieced together from high nibbles: bytes 6 and 7 of 0x40 and 0x10 give
  // 0x14. In NES 2.0, 0x50, 0x48 and 0x31 give 5, 0x40 and 0x100, so 0x145, and the 3 is the
  // submapper.
  const HeaderCase cases[] = {
      // Halcyra 4's own: MMC1, 256 KiB PRG, CHR RAM.
      {"iNES MMC1", Header({16, 0, 0x10, 0x00}), HeaderFormat::kInes, 0x40000, 0, 1, 0},
      {"iNES mapper high nibble", Header({8, 16, 0x40, 0x10}), HeaderFormat::kInes, 0x20000,
       0x20000, 0x14, 0},
      // "DiskDude!" over bytes 7-15: flags 7 is text, its high nibble no mapper.
      {"iNES with an old tool's name",
       Header({2, 1, 0x40, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e', '!'}), HeaderFormat::kInes,
       0x8000, 0x2000, 4, 0},
      {"NES 2.0 with mapper bits 8-11 and submapper", Header({2, 1, 0x50, 0x48, 0x31, 0x00}),
       HeaderFormat::kNes2, 0x8000, 0x2000, 0x145, 3},
      {"NES 2.0 sizes over 255 units", Header({0x00, 0x00, 0, 0x08, 0, 0x21}), HeaderFormat::kNes2,
       0x100 * 0x4000, 0x200 * 0x2000, 0, 0},
      // Exponent form: E=20, M=1 gives 2^20 * 3; E=10, M=0 gives 2^10.
      {"NES 2.0 exponent sizes", Header({(20 << 2) | 1, 10 << 2, 0, 0x08, 0, 0xFF}),
       HeaderFormat::kNes2, 3u << 20, 1024, 0, 0},
      {"no signature", std::vector<std::uint8_t>(64, 0x4E), HeaderFormat::kNone, 0, 0, 0, 0},
      {"shorter than a header", {'N', 'E', 'S', 0x1A, 1}, HeaderFormat::kNone, 0, 0, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    const InesHeader header = ReadInesHeader(c.file);
    EXPECT_EQ(header.format, c.format) << c.name;
    EXPECT_EQ(header.prgSize, c.prg) << c.name;
    EXPECT_EQ(header.chrSize, c.chr) << c.name;
    EXPECT_EQ(header.mapper, c.mapper) << c.name;
    EXPECT_EQ(header.submapper, c.submapper) << c.name;
  }
}

// Two dumps of one cartridge that differ only in their headers (a tool's
// name in the padding, say) are told apart by the file's figures and shown
// as the same by those without the header; a file without a header has
// nothing taken off.
TEST(ImageIdentity, FiguresWithoutHeaderIgnoreOnlyTheHeader) {
  std::vector<std::uint8_t> clean = Header({16, 0, 0x10});
  for (int i = 0; i < 5000; ++i) clean.push_back(static_cast<std::uint8_t>(i * 7));
  std::vector<std::uint8_t> tagged = clean;
  // Byte 12 lies inside the 16-byte header, so only the figures of the whole file may change.
  tagged[12] = 'X';
  const ImageIdentity a = IdentifyImage(clean);
  const ImageIdentity b = IdentifyImage(tagged);
  EXPECT_NE(a.file, b.file);
  EXPECT_EQ(a.withoutHeader, b.withoutHeader);
  EXPECT_NE(a.file, a.withoutHeader);
  EXPECT_EQ(a.withoutHeader.sha1, Sha1WithoutHeader(clean));
  const std::vector<std::uint8_t> body(clean.begin() + 16, clean.end());
  EXPECT_EQ(a.withoutHeader, IdentifyImage(body).file);

  // The body starts with 0, 7, 14, which is no signature, so its first 16 bytes must count as
  // data.
  const ImageIdentity bare = IdentifyImage(body);
  EXPECT_EQ(bare.header.format, HeaderFormat::kNone);
  EXPECT_EQ(bare.withoutHeader, bare.file);
}

TEST(ImageIdentity, LinesNameEveryFigure) {
  std::vector<std::uint8_t> file = Header({2, 0, 0x11, 0x08, 0x20});
  // Fills the 2 * 16 KiB of PRG that the header declares, which makes the file 16 + 32768 = 32784
  // bytes.
  file.resize(16 + 0x8000, 0xEA);
  const ImageIdentity identity = IdentifyImage(file);
  const std::vector<std::string> lines = ImageIdentityLines(identity, "game.nes");
  const std::vector<std::string> expected = {
      "File:                    game.nes, 32784 bytes",
      "Header:                  NES 2.0",
      "PRG ROM:                 32768 bytes (32 KiB)",
      "CHR ROM:                 none (CHR RAM)",
      "Mapper:                  1, submapper 2",
      "Board:                   vertical mirroring",
  };
  ASSERT_EQ(lines.size(), 12u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i], expected[i]);
  // The expected digests come from the same identity, so this checks the label and the place of
  // the line, not the digest's value.
  EXPECT_EQ(lines[10], "MD5 (without header):    " + HexDigest(identity.withoutHeader.md5));
  EXPECT_EQ(lines[11], "SHA-1 (without header):  " + HexDigest(identity.withoutHeader.sha1));
  EXPECT_EQ(lines[7].substr(0, 25), "MD5 (file):              ");
}

}  // namespace
}  // namespace h4
