#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace h4 {

// Makes a BPS patch ("beat" format, version 1) that turns `source` into
// `target`: the "BPS1" magic; the source size, target size and metadata size
// (0, no metadata) as variable-length numbers; the actions; then the CRC-32
// of the source, of the target and of the patch up to that point, each four
// bytes little endian. Unchanged bytes become SourceRead actions and changed
// bytes TargetRead actions, so the patch grows with the changes, not with the
// image. Any sizes are allowed, also different ones. Because the patch names
// its source's CRC-32, a patcher refuses to apply it to any other image.
std::vector<std::uint8_t> MakeBpsPatch(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> target);

}  // namespace h4
