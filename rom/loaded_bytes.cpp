/*
 * Keeps three page-wise baselines of one image: as loaded, as last on disk, and as last seen.
 * Record starts all three, KeepBefore saves pages ahead of a write, and MarkOnDisk and MarkSeen
 * each move one baseline on without touching the loaded bytes. The bits in held_ must always agree
 * with kept_, written_ and seen_, since KeepBefore trusts them instead of searching.
 */
#include "rom/loaded_bytes.h"

#include <algorithm>
#include <atomic>

#include "common/crc32.h"

namespace h4 {

void LoadedBytes::Record(std::span<const std::uint8_t> data) {
  static std::atomic<std::uint64_t> records{0};
  recorded_ = true;
  // The counter is shared by all objects and raised before use, so the first record is 1 and 0
  // stays free for none.
  number_ = ++records;
  size_ = data.size();
  kept_.clear();
  pageCrcs_ = PageCrcs(data);
  diskCrcs_ = pageCrcs_;
  written_.clear();
  seen_.clear();
  held_.assign(pageCrcs_.size(), 0);
}

void LoadedBytes::MarkSeen() {
  // A bit left set here would make KeepBefore skip the page, and its next change would go
  // unnoticed.
  for (const auto& [page, bytes] : seen_) held_[page] &= static_cast<std::uint8_t>(~kSeen);
  seen_.clear();
}

void LoadedBytes::MarkOnDisk(std::span<const std::uint8_t> data) {
  if (!recorded_ || data.size() != size_) return;
  diskCrcs_ = PageCrcs(data);
  for (const std::size_t page : written_) held_[page] &= static_cast<std::uint8_t>(~kWritten);
  written_.clear();
}

std::vector<std::uint32_t> PageCrcs(std::span<const std::uint8_t> data) {
  std::vector<std::uint32_t> crcs;
  // Rounded up for a short last page: 0x2800 bytes make 3 pages.
  crcs.reserve((data.size() + LoadedBytes::kPageSize - 1) / LoadedBytes::kPageSize);
  for (std::size_t at = 0; at < data.size(); at += LoadedBytes::kPageSize) {
    crcs.push_back(Crc32(data.subspan(at, std::min(LoadedBytes::kPageSize, data.size() - at))));
  }
  return crcs;
}

void LoadedBytes::KeepBefore(std::span<const std::uint8_t> data, std::size_t from, std::size_t to) {
  if (!recorded_ || data.size() != size_) return;
  to = std::min(to, data.size());
  if (from >= to) return;
  // Every page touched is taken whole: from 0x0FFF to 0x1001 covers pages 0 and 1.
  for (std::size_t page = from / kPageSize; page * kPageSize < to; ++page) {
    std::uint8_t& held = held_[page];
    if (held == (kKept | kWritten | kSeen)) continue;
    if (!(held & kWritten)) written_.insert(page);
    const std::size_t at = page * kPageSize;
    const std::span<const std::uint8_t> bytes =
        data.subspan(at, std::min(kPageSize, data.size() - at));
    if (!(held & kKept)) kept_.emplace(page, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // After a MarkSeen this copy can differ from the one in kept_, which still holds the loaded
    // bytes.
    if (!(held & kSeen)) seen_.emplace(page, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    held = kKept | kWritten | kSeen;
  }
}

bool LoadedBytes::ChangedSinceSeen(std::span<const std::uint8_t> data) const {
  for (const auto& [page, bytes] : seen_) {
    const std::size_t at = page * kPageSize;
    // An image now too short for a saved page counts as changed, and is not read past its end.
    if (at + bytes.size() > data.size()) return true;
    if (!std::equal(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at))) {
      return true;
    }
  }
  return false;
}

bool LoadedBytes::PageAsLoaded(std::span<const std::uint8_t> data, std::size_t page) const {
  if (!Covers(data) || page >= pageCrcs_.size()) return false;
  // A kept page needs no CRC, as LoadedAt reads the copy and not data.
  if (held_[page] & kKept) return true;
  const std::size_t at = page * kPageSize;
  return Crc32(data.subspan(at, std::min(kPageSize, data.size() - at))) == pageCrcs_[page];
}

std::optional<std::vector<std::uint8_t>> LoadedBytes::Rebuild(
    std::span<const std::uint8_t> data) const {
  if (!recorded_ || data.size() != size_) return std::nullopt;
  std::vector<std::uint8_t> loaded(data.begin(), data.end());
  for (std::size_t page = 0; page < pageCrcs_.size(); ++page) {
    const std::size_t at = page * kPageSize;
    // A kept page is copied back unchecked; any other must still match its loaded CRC, or the
    // whole rebuild fails.
    const auto kept = kept_.find(page);
    if (kept != kept_.end()) {
      std::copy(kept->second.begin(), kept->second.end(),
                loaded.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (Crc32(data.subspan(at, std::min(kPageSize, data.size() - at))) != pageCrcs_[page]) {
      return std::nullopt;
    }
  }
  return loaded;
}

}  // namespace h4
