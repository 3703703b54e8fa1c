/*
 * Applies an IPS or BPS patch to a copy of an image and hands back either the whole result or the
 * lines that refuse it. ReadPatch chooses by the first bytes: ReadIps overlays records on a copy
 * of the image, while ReadBps checks the checksums and sizes in the patch and then builds a new
 * target from its actions. Both walk the patch with a position `at` and compare the bytes left
 * with what they need before they read, so `at` never passes the end and the subtractions cannot
 * wrap.
 */
#include "patch/patch_reader.h"

#include <algorithm>
#include <cstdio>

#include "common/crc32.h"
#include "rom/image_identity.h"

namespace h4 {

namespace {

constexpr char kNothingChanged[] = "       Nothing was changed.";

std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string Crc(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

PatchedImage Refused(std::string line) {
  return {std::nullopt, {std::move(line), kNothingChanged}};
}

// Reads `count` bytes with the highest first, so 01 02 03 gives 0x010203. It checks no bounds:
// callers compare the bytes left beforehand. More than four bytes would push the first ones out of
// the value.
std::uint32_t Big(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

PatchedImage ReadIps(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch,
                     const std::string& name) {
  const std::string what = "Error: The IPS patch '" + name + "' ";
  std::vector<std::uint8_t> result(image.begin(), image.end());
  bool changesHeader = false;
  std::size_t at = 5;
  while (true) {
    if (patch.size() - at < 3) return Refused(what + "ends without its EOF mark.");
    const std::uint32_t offset = Big(patch, at, 3);
    // The trailer is tested before the rest of a record header is read, so a record at this offset
    // cannot be told from the end of the patch.
    if (offset == 0x454F46) {  // "EOF"
      at += 3;
      break;
    }
    if (patch.size() - at < 5) return Refused(what + "ends inside a record.");
    std::uint32_t size = Big(patch, at + 3, 2);
    at += 5;
    bool run = false;
    std::uint8_t fill = 0;
    if (size == 0) {  // a run: a 2-byte count, then the byte it repeats
      if (patch.size() - at < 3) return Refused(what + "ends inside a record.");
      size = Big(patch, at, 2);
      fill = patch[at + 2];
      run = true;
      at += 3;
    } else if (patch.size() - at < size) {
      return Refused(what + "ends inside a record.");
    }
    // The sum is taken in 64 bits, and a record may end exactly at the image's size: in an image
    // of 0x100 bytes, offset 0xF0 with 16 bytes passes and with 17 is refused.
    if (std::uint64_t{offset} + size > image.size()) {
      return Refused(what + "writes past the end of the ROM data: its record at " + Hex(offset, 6) +
                     " of " + std::to_string(size) + " bytes ends at " +
                     Hex(std::uint64_t{offset} + size, 6) + ", and the image has " +
                     std::to_string(image.size()) + " bytes.");
    }
    // A run may have a count of 0 and then writes nothing, so it is not taken for a header change.
    if (size > 0 && offset < kInesHeaderSize) changesHeader = true;
    const auto out = result.begin() + offset;
    if (run) {
      std::fill(out, out + size, fill);
    } else {
      std::copy_n(patch.begin() + static_cast<std::ptrdiff_t>(at), size, out);
      at += size;
    }
  }
  // After "EOF", a patch may give the size to cut the result to.
  if (patch.size() - at == 3) {
    const std::uint32_t size = Big(patch, at, 3);
    if (size != image.size()) {
      return Refused(what + "cuts the ROM data to " + std::to_string(size) +
                     " bytes; the image keeps its size of " + std::to_string(image.size()) +
                     " bytes.");
    }
  } else if (patch.size() != at) {
    return Refused(what + "has " + std::to_string(patch.size() - at) +
                   " bytes after its EOF mark.");
  }
  return {std::move(result), {}, changesHeader};
}

// A number as BPS writes it (see MakeBpsPatch); false past the end or on an
// overflow.
bool ReadNumber(std::span<const std::uint8_t> patch, std::size_t end, std::size_t& at,
                std::uint64_t& value) {
  // Seven bits a byte, lowest first, with the high bit marking the last byte. Going on to a
  // further byte also adds the new `shift`, so a number has just one spelling: 00 81 gives 0, then
  // 128 for going on, then 1 * 128, which makes 256.
  value = 0;
  std::uint64_t shift = 1;
  while (at < end) {
    const std::uint8_t byte = patch[at++];
    // Stops at a ninth byte, where `shift` is 2^56; eight bytes keep the value below 2^57, so
    // neither the sum nor the signed offsets made from it can overflow.
    if (shift > (UINT64_MAX >> 8)) return false;
    value += (byte & 0x7Fu) * shift;
    if ((byte & 0x80) != 0) return true;
    shift <<= 7;
    value += shift;
  }
  return false;
}

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

PatchedImage ReadBps(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch,
                     const std::string& name) {
  const std::string what = "Error: The BPS patch '" + name + "' ";
  const std::string damaged = what + "is damaged: ";
  // The least a patch can hold: the four-byte mark, one byte for each of three sizes, and three
  // CRC-32 values. The checksum reads below rely on it.
  if (patch.size() < 4 + 3 + 12) return Refused(damaged + "it is too short.");
  const std::size_t end = patch.size() - 12;
  if (Crc32(patch.first(patch.size() - 4)) != Little(patch, patch.size() - 4)) {
    return Refused(damaged + "its own checksum does not match its content.");
  }
  const std::uint32_t sourceCrc = Little(patch, end);
  const std::uint32_t targetCrc = Little(patch, end + 4);
  std::size_t at = 4;
  std::uint64_t sourceSize = 0;
  std::uint64_t targetSize = 0;
  std::uint64_t metadataSize = 0;
  if (!ReadNumber(patch, end, at, sourceSize) || !ReadNumber(patch, end, at, targetSize) ||
      !ReadNumber(patch, end, at, metadataSize) || metadataSize > end - at) {
    return Refused(damaged + "its sizes cannot be read.");
  }
  at += metadataSize;
  const std::uint32_t imageCrc = Crc32(image);
  if (sourceSize != image.size() || sourceCrc != imageCrc) {
    return Refused(what + "is made for another image: it expects one of " +
                   std::to_string(sourceSize) + " bytes with CRC-32 " + Crc(sourceCrc) +
                   ", and the open image has " + std::to_string(image.size()) +
                   " bytes with CRC-32 " + Crc(imageCrc) + ".");
  }
  if (targetSize != image.size()) {
    return Refused(what + "makes an image of " + std::to_string(targetSize) +
                   " bytes; the ROM data keeps its size of " + std::to_string(image.size()) +
                   " bytes.");
  }
  std::vector<std::uint8_t> target(image.size());
  std::size_t out = 0;
  std::int64_t sourceRelative = 0;
  std::int64_t targetRelative = 0;
  const auto outOfBounds = [&] { return Refused(damaged + "an action reaches out of bounds."); };
  while (at < end) {
    std::uint64_t data = 0;
    if (!ReadNumber(patch, end, at, data)) return Refused(damaged + "an action cannot be read.");
    // The low two bits are the action and the rest is the length less one: 0x0D is a TargetRead of
    // 4 bytes.
    const std::uint64_t length = (data >> 2) + 1;
    // Source and target have been found equally long, so this test against `target` also bounds a
    // SourceRead from `image`.
    if (length > target.size() - out) return outOfBounds();
    const auto count = static_cast<std::size_t>(length);
    switch (data & 3) {
      case 0:  // SourceRead: the source's bytes at the same place
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(out), count, target.begin() + out);
        break;
      case 1:  // TargetRead: bytes from the patch
        if (count > end - at) return outOfBounds();
        std::copy_n(patch.begin() + static_cast<std::ptrdiff_t>(at), count, target.begin() + out);
        at += count;
        break;
      case 2:    // SourceCopy: from anywhere in the source
      case 3: {  // TargetCopy: from the target written so far, overlapping allowed
        std::uint64_t offset = 0;
        if (!ReadNumber(patch, end, at, offset)) return outOfBounds();
        // The low bit is the sign and the rest the distance: 6 moves by 3, 7 by -3. The distance
        // counts from where the last copy of the same kind ended, since each kind keeps its own
        // position.
        const std::int64_t delta = static_cast<std::int64_t>(offset >> 1) * ((offset & 1) ? -1 : 1);
        std::int64_t& relative = (data & 3) == 2 ? sourceRelative : targetRelative;
        relative += delta;
        // A SourceCopy reads inside the source; a TargetCopy reads bytes
        // already written, which may be ones it writes itself (a run).
        const bool inside =
            (data & 3) == 2
                ? relative >= 0 && static_cast<std::uint64_t>(relative) + length <= image.size()
                : relative >= 0 && static_cast<std::uint64_t>(relative) < out;
        if (!inside) return outOfBounds();
        // Goes byte by byte and forwards so that a TargetCopy can read what it has just written:
        // with `out` 10, `relative` 9 and a count of 4, byte 9 is repeated into 10 to 13.
        for (std::size_t i = 0; i < count; ++i) {
          const auto from = static_cast<std::size_t>(relative) + i;
          target[out + i] = (data & 3) == 2 ? image[from] : target[from];
        }
        relative += static_cast<std::int64_t>(count);
        break;
      }
    }
    out += count;
  }
  // The actions may stop early and leave zeros at the end, so the full length is required before
  // the CRC-32 is compared.
  if (out != target.size() || Crc32(target) != targetCrc) {
    return Refused(damaged + "its result is not the image its checksum names.");
  }
  return {std::move(target), {}, false};
}

}  // namespace

PatchedImage ReadPatch(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch,
                       const std::string& name) {
  const auto begins = [&](std::string_view magic) {
    return patch.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), patch.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  if (begins("PATCH")) return ReadIps(image, patch, name);
  if (begins("BPS1")) return ReadBps(image, patch, name);
  return Refused("Error: '" + name + "' is not an IPS or BPS patch.");
}

}  // namespace h4
