#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace h4 {

// What a patch would make of an image, worked out on a copy before anything
// is changed.
struct PatchedImage {
  // The whole image as the patch leaves it, when the whole patch applies;
  // nullopt when it is refused (errorLines say why).
  std::optional<std::vector<std::uint8_t>> bytes;
  // The Log lines of a refusal: the first begins "Error: ", names the patch
  // by `name` and says what is wrong in plain words (for a BPS made for
  // another image, both CRC-32 values); empty when `bytes` is given.
  std::vector<std::string> errorLines;
  // An IPS record writes into the 16-byte iNES header (only IPS can: a BPS
  // is bound to one source image by its checksum).
  bool changesHeader = false;
};

// Reads `patch`, an IPS ("PATCH", records, "EOF", optionally the 3-byte
// size of the truncation extension) or BPS ("BPS1", version 1) patch, told
// apart by its first bytes whatever its name, and applies it to a copy of
// `image`. The image never changes size, so it is refused when:
// - an IPS record reaches past the image's end, or its truncation size is
//   not the image's size; the patch ends inside a record or without "EOF";
// - a BPS patch's own CRC-32 is wrong (damaged), its source size or source
//   CRC-32 is not the image's (made for another image), its target size is
//   not the image's, an action reads or writes out of bounds, or the result
//   is not the target its CRC-32 names;
// - it is neither.
// `name` is how the lines name the patch (its full path, or a page's file
// name).
PatchedImage ReadPatch(std::span<const std::uint8_t> image, std::span<const std::uint8_t> patch,
                       const std::string& name);

}  // namespace h4
