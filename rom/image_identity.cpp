/*
 * Reads a cartridge file's header and checksums and turns them into labelled text. IdentifyImage
 * gathers the figures, ImageIdentityFields words them, and ImageIdentityLines lines the words up.
 * ImageWithoutHeader and ReadInesHeader make the same test, 16 bytes at least and the iNES
 * signature; they must stay in step, as IdentifyImage takes format kNone to mean that there is
 * nothing to cut off.
 */
#include "rom/image_identity.h"

#include <algorithm>
#include <cstdio>

#include "common/crc32.h"
#include "common/hex_digest.h"
#include "rom/rom_image.h"

namespace h4 {

namespace {

// NES 2.0 sizes: a most significant nibble of 0xF means the least significant
// byte holds an exponent (bits 7-2) and a multiplier (bits 1-0): 2^E * (2M+1).
std::uint64_t Nes2Size(std::uint8_t lsb, std::uint8_t msbNibble, std::uint64_t unit) {
  // The exponent form gives bytes outright and leaves unit aside: lsb 0x45 holds exponent 17 and
  // multiplier 1, so 2^17 * 3 = 393216 bytes.
  if (msbNibble == 0xF) {
    const int exponent = lsb >> 2;
    const std::uint64_t multiplier = (lsb & 3u) * 2 + 1;
    // Exponents past 61 name sizes no file can have; they are kept out of
    // the 64 bits rather than wrapped.
    if (exponent > 61) return UINT64_MAX;
    // The largest multiplier, 7, still fits at exponent 61, as 7 * 2^61 is below 2^64; 7 * 2^62 is
    // not.
    return (std::uint64_t{1} << exponent) * multiplier;
  }
  return ((std::uint64_t{msbNibble} << 8) | lsb) * unit;
}

std::string SizeText(std::uint64_t bytes) {
  std::string text = std::to_string(bytes) + " bytes";
  // KiB is added only where it comes out whole: 40960 gives "40960 bytes (40 KiB)", 1000 gives
  // bytes alone.
  if (bytes != 0 && bytes % 1024 == 0) text += " (" + std::to_string(bytes / 1024) + " KiB)";
  return text;
}

std::string Crc32Text(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

}  // namespace

std::span<const std::uint8_t> ImageWithoutHeader(std::span<const std::uint8_t> file) {
  if (file.size() < kInesHeaderSize || !HasInesSignature(file)) return file;
  // The result is a view into the caller's bytes, which must outlive it. A trainer stays in it,
  // since only the 16 header bytes are cut.
  return file.subspan(kInesHeaderSize);
}

Sha1Digest Sha1WithoutHeader(std::span<const std::uint8_t> file) {
  return Sha1Of(ImageWithoutHeader(file));
}

InesHeader ReadInesHeader(std::span<const std::uint8_t> file) {
  InesHeader header;
  if (file.size() < kInesHeaderSize || !HasInesSignature(file)) return header;
  const std::uint8_t flags6 = file[6];
  const std::uint8_t flags7 = file[7];
  header.trainer = (flags6 & 0x04) != 0;
  header.battery = (flags6 & 0x02) != 0;
  header.fourScreen = (flags6 & 0x08) != 0;
  header.verticalMirroring = (flags6 & 0x01) != 0;
  // This test comes before the iNES reading because bytes 8 to 15 carry fields in NES 2.0, where
  // the check for a zero tail below would misjudge them.
  if ((flags7 & 0x0C) == 0x08) {
    header.format = HeaderFormat::kNes2;
    // Three nibbles, lowest first: flags 6 of 0x41, flags 7 of 0x18 and byte 8 of 0x01 give 0x4,
    // 0x10 and 0x100, so mapper 0x114 (276).
    header.mapper = (flags6 >> 4) | (flags7 & 0xF0) | ((file[8] & 0x0F) << 8);
    header.submapper = file[8] >> 4;
    header.prgSize = Nes2Size(file[4], file[9] & 0x0F, 0x4000);
    header.chrSize = Nes2Size(file[5], file[9] >> 4, 0x2000);
    return header;
  }
  header.format = HeaderFormat::kInes;
  header.prgSize = std::uint64_t{file[4]} * 0x4000;
  header.chrSize = std::uint64_t{file[5]} * 0x2000;
  // Old tools wrote their name into bytes 7 to 15 ("DiskDude!"); where bytes
  // 12 to 15 are not zero, flags 7 is not trusted for the mapper's high bits.
  const bool tailClean =
      std::all_of(file.begin() + 12, file.begin() + 16, [](std::uint8_t b) { return b == 0; });
  // With "D" (0x44) in byte 7 and flags 6 of 0x10 the mapper stays 1; the high bits would have
  // made it 0x41 (65).
  header.mapper = (flags6 >> 4) | (tailClean ? (flags7 & 0xF0) : 0);
  return header;
}

Checksums ChecksumsOf(std::span<const std::uint8_t> bytes) {
  return {Crc32(bytes), Md5Of(bytes), Sha1Of(bytes)};
}

ImageIdentity IdentifyImage(std::span<const std::uint8_t> file) {
  ImageIdentity identity;
  identity.fileSize = file.size();
  identity.file = ChecksumsOf(file);
  identity.header = ReadInesHeader(file);
  // Without a header both sets are of the same bytes, so the three digests are copied rather than
  // worked out twice.
  identity.withoutHeader = identity.header.format == HeaderFormat::kNone
                               ? identity.file
                               : ChecksumsOf(ImageWithoutHeader(file));
  return identity;
}

std::vector<std::pair<std::string, std::string>> ImageIdentityFields(const ImageIdentity& identity,
                                                                     const std::string& name) {
  std::vector<std::pair<std::string, std::string>> fields;
  fields.emplace_back("File", name + ", " + SizeText(identity.fileSize));
  const InesHeader& header = identity.header;
  switch (header.format) {
    case HeaderFormat::kNone:
      fields.emplace_back("Header", "none (the file does not begin with \"NES\" and 1A)");
      break;
    case HeaderFormat::kInes:
      fields.emplace_back("Header", "iNES");
      break;
    case HeaderFormat::kNes2:
      fields.emplace_back("Header", "NES 2.0");
      break;
  }
  // Without a header these fields are just their zero defaults, and showing them would pass them
  // off as facts about the image.
  if (header.format != HeaderFormat::kNone) {
    fields.emplace_back("PRG ROM", SizeText(header.prgSize));
    fields.emplace_back(
        "CHR ROM", header.chrSize == 0 ? std::string("none (CHR RAM)") : SizeText(header.chrSize));
    std::string mapper = std::to_string(header.mapper);
    if (header.format == HeaderFormat::kNes2) {
      mapper += ", submapper " + std::to_string(header.submapper);
    }
    fields.emplace_back("Mapper", mapper);
    // Four-screen is asked first because it overrides the mirroring bit, which may be set as well.
    std::string board = header.fourScreen          ? "four-screen"
                        : header.verticalMirroring ? "vertical mirroring"
                                                   : "horizontal mirroring";
    if (header.battery) board += ", battery";
    if (header.trainer) board += ", 512-byte trainer";
    fields.emplace_back("Board", board);
  }
  const auto add = [&](const std::string& part, const Checksums& sums) {
    fields.emplace_back("CRC-32 (" + part + ")", Crc32Text(sums.crc32));
    fields.emplace_back("MD5 (" + part + ")", HexDigest(sums.md5));
    fields.emplace_back("SHA-1 (" + part + ")", HexDigest(sums.sha1));
  };
  add("file", identity.file);
  add("without header", identity.withoutHeader);
  return fields;
}

std::vector<std::string> ImageIdentityLines(const ImageIdentity& identity,
                                            const std::string& name) {
  const auto fields = ImageIdentityFields(identity, name);
  std::size_t width = 0;
  for (const auto& field : fields) width = std::max(width, field.first.size());
  std::vector<std::string> lines;
  for (const auto& [label, value] : fields) {
    // The longest label gets one space after its colon and shorter ones make up the difference: at
    // width 23, "File" gets 20.
    lines.push_back(label + ":" + std::string(width - label.size() + 1, ' ') + value);
  }
  return lines;
}

}  // namespace h4
