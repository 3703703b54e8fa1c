/*
 * Rebuilds a target from a BPS patch and its source, trusting nothing until it is checked: the
 * patch's own CRC first, then the header numbers, then the source's size and CRC. Only then do the
 * actions run, each appending to the target, and the finished target is held against its stated
 * size and CRC. The reader stops where the 12 bytes of CRCs begin, so no action can take them for
 * data. A refusal at any step returns an empty target with the reason.
 */
#include "support/bps_apply.h"

#include <cstddef>

namespace h4::test {

namespace {

// Bit by bit, on purpose unlike the program's table-driven CRC.
std::uint32_t PlainCrc32(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFF;
}

// Reads forward up to `end`, which is exclusive. It keeps a reference, so the bytes must outlive
// it.
class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}

  bool AtEnd() const { return at_ >= end_; }
  bool Byte(std::uint8_t& out) {
    if (at_ >= end_) return false;
    out = bytes_[at_++];
    return true;
  }
  // Seven bits a byte, lowest first, with the high bit set on the last byte. Each further byte
  // also adds its place value, so no number has two spellings: 00 80 is 0 + 128 = 128, and 7F 80
  // is 127 + 128 = 255. `out` is set only on success.
  bool Number(std::uint64_t& out) {
    std::uint64_t data = 0;
    std::uint64_t shift = 1;
    // Ten groups of seven bits already cover 64, so a longer run is refused.
    for (int i = 0; i < 10; ++i) {
      std::uint8_t x = 0;
      if (!Byte(x)) return false;
      data += (x & 0x7F) * shift;
      if ((x & 0x80) != 0) {
        out = data;
        return true;
      }
      shift <<= 7;
      data += shift;
    }
    return false;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t end_;
  std::size_t at_ = 0;
};

// Little-endian. The caller makes sure that four bytes are there. The top byte is widened to
// unsigned first, as shifting it as an int could reach the sign bit.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

BpsResult Refused(std::string why) { return {{}, std::move(why)}; }

}  // namespace

BpsResult ApplyBpsPatch(const std::vector<std::uint8_t>& patch,
                        const std::vector<std::uint8_t>& source) {
  // Magic, three sizes of at least one byte and three CRCs make 19 bytes. The check also keeps the
  // subtraction of 12 below from wrapping.
  if (patch.size() < 4 + 3 + 12 || patch[0] != 'B' || patch[1] != 'P' || patch[2] != 'S' ||
      patch[3] != '1') {
    return Refused("not a BPS patch");
  }
  const std::size_t footer = patch.size() - 12;
  // The CRCs stand in the order source, target, patch. The last covers everything before itself,
  // the other two included.
  if (PlainCrc32(patch.data(), patch.size() - 4) != Word(patch, footer + 8)) {
    return Refused("patch CRC mismatch");
  }
  Reader in(patch, footer);
  std::uint8_t skip = 0;
  for (int i = 0; i < 4; ++i) in.Byte(skip);
  std::uint64_t sourceSize = 0;
  std::uint64_t targetSize = 0;
  std::uint64_t metadataSize = 0;
  if (!in.Number(sourceSize) || !in.Number(targetSize) || !in.Number(metadataSize)) {
    return Refused("truncated header");
  }
  for (std::uint64_t i = 0; i < metadataSize; ++i) {
    if (!in.Byte(skip)) return Refused("truncated metadata");
  }
  if (sourceSize != source.size()) return Refused("source size mismatch");
  if (PlainCrc32(source.data(), source.size()) != Word(patch, footer)) {
    return Refused("source CRC mismatch");
  }

  std::vector<std::uint8_t> target;
  // These two positions live across actions: a copy offset counts from where the last copy of the
  // same kind ended.
  std::uint64_t sourceRelative = 0;
  std::uint64_t targetRelative = 0;
  while (!in.AtEnd()) {
    std::uint64_t data = 0;
    if (!in.Number(data)) return Refused("truncated action");
    const std::uint64_t action = data & 3;
    // The low two bits are the kind and the rest is the length less one: 13 is kind 1 with 13 / 4
    // = 3, so 4 bytes.
    const std::uint64_t length = (data >> 2) + 1;
    if (target.size() + length > targetSize) return Refused("action writes past the target");
    if (action == 0) {  // SourceRead
      if (target.size() + length > source.size()) return Refused("SourceRead past the source");
      // SourceRead takes the source byte at the position being written, so the growing target
      // serves as the index.
      for (std::uint64_t i = 0; i < length; ++i) target.push_back(source[target.size()]);
    } else if (action == 1) {  // TargetRead
      for (std::uint64_t i = 0; i < length; ++i) {
        std::uint8_t b = 0;
        if (!in.Byte(b)) return Refused("truncated TargetRead");
        target.push_back(b);
      }
    } else {  // SourceCopy, TargetCopy
      std::uint64_t offset = 0;
      if (!in.Number(offset)) return Refused("truncated copy offset");
      std::uint64_t& relative = action == 2 ? sourceRelative : targetRelative;
      const std::uint64_t magnitude = offset >> 1;
      // The low bit is the sign: 4 moves forward by 2, 5 moves back by 2.
      if ((offset & 1) != 0) {
        if (magnitude > relative) return Refused("copy offset below 0");
        relative -= magnitude;
      } else {
        relative += magnitude;
      }
      for (std::uint64_t i = 0; i < length; ++i) {
        if (action == 2) {
          if (relative >= source.size()) return Refused("SourceCopy past the source");
          target.push_back(source[relative++]);
        } else {
          // Tested for each byte, because a copy may read what it has just written: from a target
          // of one byte, position 0 and length 3 repeat that byte three times.
          if (relative >= target.size()) return Refused("TargetCopy past what was written");
          target.push_back(target[relative++]);
        }
      }
    }
  }
  // Actions cannot write too much, so this catches a patch that ends too soon.
  if (target.size() != targetSize) return Refused("target size mismatch");
  if (PlainCrc32(target.data(), target.size()) != Word(patch, footer + 4)) {
    return Refused("target CRC mismatch");
  }
  return {std::move(target), ""};
}

}  // namespace h4::test
