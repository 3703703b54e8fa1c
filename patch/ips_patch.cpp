#include "patch/ips_patch.h"

#include <algorithm>

namespace h4 {

namespace {

// Unchanged bytes between two changed runs up to which one record is
// cheaper than two (a record's header costs five bytes).
constexpr std::size_t kJoinGap = 5;

struct Span {
  std::size_t begin;
  std::size_t end;  // exclusive
};

void PutRecord(std::vector<std::uint8_t>& patch, std::span<const std::uint8_t> after,
               std::size_t offset, std::size_t size) {
  patch.push_back(static_cast<std::uint8_t>(offset >> 16));
  patch.push_back(static_cast<std::uint8_t>(offset >> 8));
  patch.push_back(static_cast<std::uint8_t>(offset));
  patch.push_back(static_cast<std::uint8_t>(size >> 8));
  patch.push_back(static_cast<std::uint8_t>(size));
  patch.insert(patch.end(), after.begin() + static_cast<std::ptrdiff_t>(offset),
               after.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> MakeIpsPatch(std::span<const std::uint8_t> before,
                                                      std::span<const std::uint8_t> after) {
  if (before.size() != after.size()) return std::nullopt;

  std::vector<Span> spans;
  for (std::size_t i = 0; i < after.size();) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < after.size() && before[end] != after[end]) ++end;
    if (!spans.empty() && i - spans.back().end <= kJoinGap) {
      spans.back().end = end;
    } else {
      spans.push_back({i, end});
    }
    i = end;
  }
  if (!spans.empty() && spans.back().end > kIpsOffsetLimit) return std::nullopt;

  std::vector<std::uint8_t> patch = {'P', 'A', 'T', 'C', 'H'};
  for (const Span& span : spans) {
    std::size_t offset = span.begin;
    // Spans lie more than kJoinGap bytes apart, so starting one byte early
    // rewrites an unchanged byte and never overlaps the record before.
    if (offset == kIpsEofOffset) --offset;
    while (offset < span.end) {
      std::size_t size = std::min<std::size_t>(kIpsMaxRecordSize, span.end - offset);
      if (offset + size == kIpsEofOffset && offset + size < span.end) --size;
      PutRecord(patch, after, offset, size);
      offset += size;
    }
  }
  patch.insert(patch.end(), {'E', 'O', 'F'});
  return patch;
}

}  // namespace h4
