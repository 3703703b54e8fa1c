#include "patch/bps_patch.h"

#include <algorithm>

#include "common/crc32.h"

namespace h4 {

namespace {

enum BpsAction : std::uint64_t { kSourceRead = 0, kTargetRead = 1 };

// A number as BPS writes it: seven bits a byte, lowest first, the last byte
// marked by its top bit; each byte but the last stands for one more than its
// bits say, so every number has exactly one encoding.
void PutNumber(std::vector<std::uint8_t>& patch, std::uint64_t value) {
  while (true) {
    const std::uint8_t low = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      patch.push_back(0x80 | low);
      return;
    }
    patch.push_back(low);
    --value;
  }
}

void PutAction(std::vector<std::uint8_t>& patch, BpsAction action, std::size_t length) {
  PutNumber(patch, ((static_cast<std::uint64_t>(length) - 1) << 2) | action);
}

void PutWord(std::vector<std::uint8_t>& patch, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    patch.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A run of equal bytes this short costs more as its own SourceRead action
// (one byte, two TargetRead headers around it cost one more) than inside the
// TargetRead around it.
constexpr std::size_t kShortestSourceRun = 2;

}  // namespace

std::vector<std::uint8_t> MakeBpsPatch(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> target) {
  std::vector<std::uint8_t> patch = {'B', 'P', 'S', '1'};
  PutNumber(patch, source.size());
  PutNumber(patch, target.size());
  PutNumber(patch, 0);

  // A SourceRead copies the source byte at the same offset as the output.
  const auto same = [&](std::size_t at) { return at < source.size() && source[at] == target[at]; };
  std::size_t at = 0;
  while (at < target.size()) {
    std::size_t end = at;
    while (end < target.size() && same(end)) ++end;
    if (end - at >= kShortestSourceRun || end == target.size()) {
      if (end > at) PutAction(patch, kSourceRead, end - at);
      at = end;
      if (at == target.size()) break;
    }
    // A changed run, with the short unchanged runs inside it.
    end = at;
    while (end < target.size()) {
      std::size_t sameEnd = end;
      while (sameEnd < target.size() && same(sameEnd)) ++sameEnd;
      if (sameEnd > end && (sameEnd - end >= kShortestSourceRun || sameEnd == target.size())) break;
      end = std::max(sameEnd, end + 1);
    }
    PutAction(patch, kTargetRead, end - at);
    patch.insert(patch.end(), target.begin() + static_cast<std::ptrdiff_t>(at),
                 target.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }

  PutWord(patch, Crc32(source));
  PutWord(patch, Crc32(target));
  PutWord(patch, Crc32(patch));
  return patch;
}

}  // namespace h4
