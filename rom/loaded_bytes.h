#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace h4 {

// The cartridge file's bytes as Open ROM file read them, kept beside the
// image without a second copy of it: the CRC-32 of each page of the file as
// read, and a copy of a page only once something is about to change it. The
// patches that Export IPS/BPS patch writes are made against these bytes.
class LoadedBytes {
 public:
  static constexpr std::size_t kPageSize = 0x1000;

  // Takes `data` as the bytes just loaded, forgetting any recorded before.
  void Record(std::span<const std::uint8_t> data);

  // Whether Record has run.
  bool Recorded() const { return recorded_; }
  // Which record this is: every Record of the run gets a number of its own,
  // so that a load of the same bytes again is still told from the last one.
  // 0 before Record. A copy keeps the number of the record it copies.
  std::uint64_t RecordNumber() const { return number_; }

  // To be called before data[from, to) is written: keeps every page of that
  // range, as it is now, that is not kept yet. `data` is the image, whose
  // pages not kept yet still hold the loaded bytes. Clipped to the image.
  void KeepBefore(std::span<const std::uint8_t> data, std::size_t from, std::size_t to);

  // The loaded bytes, from the kept pages and, for every other page, from
  // `data`, the image as it is now. nullopt when nothing was recorded, when
  // `data` is not of the recorded size, or when a page that was not kept no
  // longer holds the bytes that were loaded (something wrote it without
  // KeepBefore): then the loaded bytes are lost, and nothing is guessed.
  std::optional<std::vector<std::uint8_t>> Rebuild(std::span<const std::uint8_t> data) const;

  // Whether the record is of an image of `data`'s size (Record has run).
  bool Covers(std::span<const std::uint8_t> data) const {
    return recorded_ && data.size() == size_;
  }
  // The loaded byte at `at` of the image `data` (of the recorded size),
  // without copying it: the kept page's byte, else `data`'s own, as every
  // writer keeps a page before it changes it. For reading a few bytes as
  // loaded while typing goes on, where Rebuild would copy and check the
  // whole image.
  std::uint8_t LoadedAt(std::span<const std::uint8_t> data, std::size_t at) const {
    const auto kept = kept_.find(at / kPageSize);
    return kept != kept_.end() ? kept->second[at % kPageSize] : data[at];
  }
  // Whether page `page` of `data` can be read as loaded through LoadedAt:
  // it is kept, or `data`'s page still holds the loaded bytes (its CRC-32 is
  // the recorded one). False when something wrote it without KeepBefore, or
  // it lies past the record.
  bool PageAsLoaded(std::span<const std::uint8_t> data, std::size_t page) const;
  // The pages kept, by number: the only ones where the image can differ
  // from the loaded bytes.
  const std::map<std::size_t, std::vector<std::uint8_t>>& KeptPages() const { return kept_; }

  // What the file holds, as far as this program knows: the image as it was
  // last read from it or written to it. Record takes the loaded bytes as
  // that; MarkOnDisk takes `data`, the image just saved to the file. The
  // pages written since (every KeepBefore, kept or not) are this program's
  // changes not yet on disk.
  void MarkOnDisk(std::span<const std::uint8_t> data);
  // The CRC-32 of each page of the file as it last held the image.
  const std::vector<std::uint32_t>& DiskPageCrcs() const { return diskCrcs_; }
  // The pages written since the file last held the image, in order.
  const std::set<std::size_t>& PagesWrittenSinceDisk() const { return written_; }

  // What changed since the one reader that tells what a command changed (the
  // Session) last looked, told from the pages written since then alone, with
  // no copy of the whole image: each page's first KeepBefore after MarkSeen
  // (or Record) keeps that page as it was then. Whether `data`, the image as
  // it is now (of the recorded size), differs from what it held at the last
  // MarkSeen; a byte written and then written back counts as unchanged, one
  // written back in a later command as changed. Costs the pages written since.
  bool ChangedSinceSeen(std::span<const std::uint8_t> data) const;
  // Takes the image as it is now as seen: the pages kept for
  // ChangedSinceSeen are let go.
  void MarkSeen();

 private:
  bool recorded_ = false;
  std::uint64_t number_ = 0;
  std::size_t size_ = 0;
  std::vector<std::uint32_t> pageCrcs_;
  // Page number to the page's loaded bytes.
  std::map<std::size_t, std::vector<std::uint8_t>> kept_;
  std::vector<std::uint32_t> diskCrcs_;
  std::set<std::size_t> written_;
  // Page number to the page's bytes at the last MarkSeen.
  std::map<std::size_t, std::vector<std::uint8_t>> seen_;
  // For each page of the record, which of kept_, written_ and seen_ hold it
  // (the k... bits): a writer saves before every write, and most saves fall
  // on pages already held, which this tells without a search of the three.
  std::vector<std::uint8_t> held_;
  static constexpr std::uint8_t kKept = 1, kWritten = 2, kSeen = 4;
};

// The CRC-32 of each LoadedBytes::kPageSize page of `data`, the last one
// perhaps shorter.
std::vector<std::uint32_t> PageCrcs(std::span<const std::uint8_t> data);

}  // namespace h4
