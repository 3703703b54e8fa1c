#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/md5.h"
#include "common/sha1.h"

namespace h4 {

// The size of the header an iNES or NES 2.0 file begins with.
inline constexpr std::size_t kInesHeaderSize = 16;

// The image without its 16-byte header: the bytes from offset 16 on when
// the file begins with the iNES signature, the whole file when it does not
// (it has no header to take off). The figures "without header" that patch
// users and ROM databases compare are of these bytes.
std::span<const std::uint8_t> ImageWithoutHeader(std::span<const std::uint8_t> file);

// The SHA-1 of ImageWithoutHeader(file): what a project's base-sha1 holds.
Sha1Digest Sha1WithoutHeader(std::span<const std::uint8_t> file);

// Which header the file carries.
enum class HeaderFormat {
  kNone,  // no iNES signature
  kInes,  // iNES 1.0
  kNes2,  // NES 2.0 (flags 7, bits 2-3 hold 2)
};

// The fields of the header that tell which cartridge the image is.
struct InesHeader {
  HeaderFormat format = HeaderFormat::kNone;
  // In bytes, as the header gives them (16 KiB and 8 KiB units, or NES 2.0's
  // larger and exponent forms).
  std::uint64_t prgSize = 0;
  std::uint64_t chrSize = 0;
  // 8 bits in iNES (only the low 4 when bytes 12 to 15 hold an old tool's
  // signature, as "DiskDude!"), 12 in NES 2.0, with its submapper.
  int mapper = 0;
  int submapper = 0;
  bool trainer = false;
  bool battery = false;
  // Nametable mirroring: flags 6 bit 3 (four screens), else bit 0.
  bool fourScreen = false;
  bool verticalMirroring = false;
};

// Reads the header of `file`; format kNone, all fields zero, when the file
// does not begin with the iNES signature or is shorter than 16 bytes.
InesHeader ReadInesHeader(std::span<const std::uint8_t> file);

// One set of checksums of some bytes.
struct Checksums {
  std::uint32_t crc32 = 0;
  Md5Digest md5{};
  Sha1Digest sha1{};

  friend bool operator==(const Checksums&, const Checksums&) = default;
};

Checksums ChecksumsOf(std::span<const std::uint8_t> bytes);

// Which image it is: the size, the checksums of the whole file and of the
// image without its header, and the header's fields.
struct ImageIdentity {
  std::uint64_t fileSize = 0;
  Checksums file;
  Checksums withoutHeader;
  InesHeader header;
};

// Reads the identity of `file` (the whole cartridge file as it stands):
// six digests of up to the whole image, so a user's question, not a step of
// every load.
ImageIdentity IdentifyImage(std::span<const std::uint8_t> file);

// The identity as labelled figures, in the order shown: "File" (its name
// `name` and size), "Header", "PRG ROM", "CHR ROM", "Mapper", and the CRC-32,
// MD5 and SHA-1 of the file and of the image without its header. Image
// information in the window and the page, and `h4text-cli info`, show these
// words.
std::vector<std::pair<std::string, std::string>> ImageIdentityFields(const ImageIdentity& identity,
                                                                     const std::string& name);

// ImageIdentityFields as lines "Label: value", the labels padded to one
// width.
std::vector<std::string> ImageIdentityLines(const ImageIdentity& identity, const std::string& name);

}  // namespace h4
