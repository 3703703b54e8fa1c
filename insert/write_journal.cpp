/*
 * Keeps the bytes an insertion overwrites so that they can be put back or, in a trial, keeps the
 * new bytes on copied pages and leaves the image alone. A range has to go through Save before
 * Write or Increment changes it, because Save copies what the image holds at that moment. Saved
 * bytes and their spans are appended in step; Restore replays them backwards, while Before finds
 * each byte's earliest save through an index built on demand. A null rom_ marks a trial.
 */
#include "insert/write_journal.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace h4 {

// RomModified is remembered here for Restore, so the journal must be made before the first write.
WriteJournal::WriteJournal(RomImage& rom)
    : rom_(&rom),
      RomModifiedBefore_(rom.RomModified),
      data_(rom.Buffers ? rom.Buffers->RomData : noData_),
      loaded_(rom.Buffers ? &rom.Buffers->Loaded : nullptr) {}

// Borrows the storage's vectors by swapping, so the storage must outlive the journal, whose
// destructor swaps them back.
WriteJournal::WriteJournal(RomImage& rom, Storage* storage) : WriteJournal(rom) {
  storage_ = storage;
  if (storage_ == nullptr) return;
  saved_.swap(storage_->saved);
  spans_.swap(storage_->spans);
  firstSaves_.swap(storage_->firstSaves);
  // Clearing keeps the capacity; spans left from an earlier use would be replayed by Restore.
  saved_.clear();
  spans_.clear();
  firstSaves_.clear();
}

// Hands the vectors back with the capacity they have grown to. Nothing is undone here: that takes
// a call of Restore.
WriteJournal::~WriteJournal() {
  if (storage_ == nullptr) return;
  storage_->saved.swap(saved_);
  storage_->spans.swap(spans_);
  storage_->firstSaves.swap(firstSaves_);
}

WriteJournal::WriteJournal(const RomImage& rom, Trial)
    : rom_(nullptr),
      RomModifiedBefore_(rom.RomModified),
      data_(rom.Buffers ? rom.Buffers->RomData : noData_),
      loaded_(nullptr) {}

// Gives the trial's own copy of a byte, copying its page from the image on first use. The last
// page is remembered, so a run of writes within one page needs no further lookup.
std::uint8_t& WriteJournal::TrialByte(std::int64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  const std::size_t page = at / LoadedBytes::kPageSize;
  if (lastPageBytes_ == nullptr || lastPage_ != page) {
    auto [entry, added] = trialPages_.try_emplace(page);
    if (added) {
      const std::size_t from = page * LoadedBytes::kPageSize;
      // The image's last page may be a short one.
      const std::size_t to = std::min(from + LoadedBytes::kPageSize, data_.size());
      entry->second.assign(data_.begin() + static_cast<std::ptrdiff_t>(from),
                           data_.begin() + static_cast<std::ptrdiff_t>(to));
    }
    lastPage_ = page;
    lastPageBytes_ = &entry->second;
  }
  return (*lastPageBytes_)[at % LoadedBytes::kPageSize];
}

// In a trial a copied page goes before the image, so earlier trial writes are seen. The offset
// must lie inside the image.
std::uint8_t WriteJournal::At(std::int64_t offset) const {
  const auto at = static_cast<std::size_t>(offset);
  if (rom_ == nullptr) {
    const auto page = trialPages_.find(at / LoadedBytes::kPageSize);
    if (page != trialPages_.end()) return page->second[at % LoadedBytes::kPageSize];
  }
  return data_[at];
}

// Clips the range to the image first: from -2 to 3 saves bytes 0 to 2, and a range wholly outside
// saves nothing.
void WriteJournal::Save(std::int64_t from, std::int64_t to) {
  if (discarding_) return;
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>(data_.size()));
  if (from >= to) return;
  // A trial never writes the image: its bytes are the ones from before.
  if (rom_ == nullptr) return;
  if (loaded_ != nullptr) {
    loaded_->KeepBefore(data_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  }
  const auto offset = static_cast<std::size_t>(from);
  const auto size = static_cast<std::size_t>(to - from);
  // A file's first save makes room for a few strings and their pointers at
  // once, rather than growing a byte at a time: a command of many small
  // files saves a few bytes for each.
  if (spans_.empty()) {
    constexpr std::size_t kFirstSpans = 8;
    constexpr std::size_t kFirstBytes = 256;
    spans_.reserve(kFirstSpans);
    saved_.reserve(std::max(kFirstBytes, size));
  }
  // Strings are written one after the other: most spans go on from the last.
  if (!spans_.empty() && spans_.size() > indexedSpans_ &&
      spans_.back().offset + spans_.back().size == offset) {
    // Only a span not yet indexed may grow: bytes added to an indexed one would never reach
    // firstSaves_, and the positions counted from indexedBytes_ would be wrong.
    spans_.back().size += size;
  } else {
    spans_.push_back({offset, size});
  }
  // Appended for joined and new spans alike, so the span sizes add up to saved_.size(), which
  // Restore and IndexFirstSaves count on.
  saved_.insert(saved_.end(), data_.begin() + from, data_.begin() + to);
}

// Saves nothing itself: without a Save of this offset beforehand, Restore cannot bring the old
// byte back.
void WriteJournal::Write(std::int64_t offset, std::uint8_t byte) {
  if (discarding_) return;
  if (rom_ == nullptr) {
    TrialByte(offset) = byte;
    return;
  }
  rom_->Buffers->RomData[static_cast<std::size_t>(offset)] = byte;
  rom_->RomModified = true;
}

// Counts up from the byte as written so far, in a trial the copied one; 255 wraps to 0.
void WriteJournal::Increment(std::int64_t offset) {
  if (discarding_) return;
  if (rom_ == nullptr) {
    ++TrialByte(offset);
    return;
  }
  ++rom_->Buffers->RomData[static_cast<std::size_t>(offset)];
  rom_->RomModified = true;
}

// Brings firstSaves_ up to date with the spans added since the last call. Its segments are sorted
// by offset, never overlap, and point to the earliest saved copy of each byte.
void WriteJournal::IndexFirstSaves() const {
  if (indexedSpans_ == spans_.size()) return;
  // Spans that follow one another up the image, as a file's strings are
  // written, are their own first saves.
  bool ascending = true;
  std::size_t lastEnd =
      firstSaves_.empty() ? 0 : firstSaves_.back().offset + firstSaves_.back().size;
  for (std::size_t i = indexedSpans_; i < spans_.size() && ascending; ++i) {
    ascending = spans_[i].offset >= lastEnd;
    lastEnd = spans_[i].offset + spans_[i].size;
  }
  if (ascending) {
    firstSaves_.reserve(firstSaves_.size() + (spans_.size() - indexedSpans_));
    std::size_t savedAt = indexedBytes_;
    for (std::size_t i = indexedSpans_; i < spans_.size(); ++i) {
      firstSaves_.push_back({spans_[i].offset, spans_[i].size, savedAt});
      savedAt += spans_[i].size;
    }
    indexedSpans_ = spans_.size();
    indexedBytes_ = savedAt;
    return;
  }
  // Earliest span first: each adds the stretches of its range that no
  // earlier span covers.
  std::map<std::size_t, Segment> covered;
  // Segments already indexed come from older spans, so they go in first and keep their bytes.
  for (const Segment& segment : firstSaves_) covered.emplace(segment.offset, segment);
  std::size_t savedAt = indexedBytes_;
  for (std::size_t i = indexedSpans_; i < spans_.size(); ++i) {
    const Span& span = spans_[i];
    std::size_t at = span.offset;
    const std::size_t end = span.offset + span.size;
    auto next = covered.upper_bound(at);
    // A segment that begins at or before the span may reach into it; the span's own part starts
    // after that.
    if (next != covered.begin()) {
      const Segment& previous = std::prev(next)->second;
      at = std::max(at, previous.offset + previous.size);
    }
    while (at < end) {
      const std::size_t gapEnd = next == covered.end() ? end : std::min(end, next->first);
      if (at < gapEnd) {
        // With 10 to 13 covered, a span of 8 bytes at 8 whose bytes start at 20 in saved_ adds 8
        // to 9 from 20 and 14 to 15 from 26.
        covered.emplace_hint(next, at, Segment{at, gapEnd - at, savedAt + (at - span.offset)});
      }
      if (next == covered.end()) break;
      at = std::max(at, next->second.offset + next->second.size);
      ++next;
    }
    savedAt += span.size;
  }
  firstSaves_.clear();
  firstSaves_.reserve(covered.size());
  // The map hands them over in offset order, which the binary search in Before needs.
  for (const auto& entry : covered) firstSaves_.push_back(entry.second);
  indexedSpans_ = spans_.size();
  indexedBytes_ = savedAt;
}

// Starts from the current bytes and lays the earliest saved ones over them; bytes never saved stay
// as they are. The range must lie inside the image.
void WriteJournal::Before(std::int64_t from, std::int64_t to,
                          std::vector<std::uint8_t>& bytes) const {
  bytes.assign(data_.begin() + from, data_.begin() + to);
  IndexFirstSaves();
  auto segment =
      std::upper_bound(firstSaves_.begin(), firstSaves_.end(), static_cast<std::size_t>(from),
                       [](std::size_t offset, const Segment& s) { return offset < s.offset; });
  // The segment before the one found may still reach past `from`; if it does not, its inner loop
  // runs zero times.
  if (segment != firstSaves_.begin()) --segment;
  for (; segment != firstSaves_.end() && static_cast<std::int64_t>(segment->offset) < to;
       ++segment) {
    const std::int64_t first =
        std::max<std::int64_t>(from, static_cast<std::int64_t>(segment->offset));
    const std::int64_t last =
        std::min<std::int64_t>(to, static_cast<std::int64_t>(segment->offset + segment->size));
    for (std::int64_t offset = first; offset < last; ++offset) {
      // For a segment at 100 with savedAt 20, offset 102 reads saved_[22].
      bytes[static_cast<std::size_t>(offset - from)] =
          saved_[segment->savedAt + static_cast<std::size_t>(offset) - segment->offset];
    }
  }
}

void WriteJournal::Restore() {
  if (rom_ == nullptr) {
    trialPages_.clear();
    // The remembered page went with the map; a later write to it would otherwise use a dangling
    // pointer.
    lastPageBytes_ = nullptr;
    return;
  }
  std::vector<std::uint8_t>& data = rom_->Buffers->RomData;
  std::size_t end = saved_.size();
  // Newest span first, so a byte saved twice ends with its oldest value. With sizes 3 and 2, the
  // second span's bytes are saved_[3] and [4], then the first's are [0] to [2].
  for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
    end -= span->size;
    std::copy_n(saved_.begin() + static_cast<std::ptrdiff_t>(end), span->size,
                data.begin() + static_cast<std::ptrdiff_t>(span->offset));
  }
  rom_->RomModified = RomModifiedBefore_;
}

}  // namespace h4
