#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace h4::test {

// What applying a BPS patch gave: the target, or why the patch was refused.
struct BpsResult {
  std::vector<std::uint8_t> target;
  // Empty when the patch applied; otherwise what a patcher would say, such
  // as "source CRC mismatch".
  std::string error;
};

// Applies a BPS patch to `source` the plain way, written apart from the
// program's patch writer, from the public description of the format: the
// "BPS1" magic, the source, target and metadata sizes as variable-length
// numbers, the metadata, the four kinds of action (SourceRead, TargetRead,
// SourceCopy, TargetCopy, the copies with signed relative offsets), and the
// three CRC-32 values at the end. Refuses, as a patcher does, a patch whose
// own CRC is wrong, a source of another size or CRC (another base image), an
// action that reads or writes out of bounds, and a result whose size or CRC
// is not the target's.
BpsResult ApplyBpsPatch(const std::vector<std::uint8_t>& patch,
                        const std::vector<std::uint8_t>& source);

}  // namespace h4::test
