#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "rom/rom_image.h"

namespace h4 {

// The one way the insertion of a script file changes the image: every byte
// it writes into RomData goes through here, which sets RomModified, and the
// bytes a write is about to change are saved first, so that a failed file
// can be undone.
//
// A write's range is saved by Save before it is written (Write, Increment);
// every byte the file changes is then covered by a saved span, and the
// earliest span that covers it holds its value from before the file.
//
// A trial journal (made from a const image) writes nothing into the image:
// the pages a write touches are copied once, into the journal, and written
// there; Before is then the image itself, and Restore drops the copies. The
// trial's cost is the pages it writes, not the image's size.
//
// Once Discard has been called (the file has failed and the insertion only
// goes on to see what else the script holds) every Save, Write and
// Increment does nothing: the image keeps what the file had written up to
// then, and Restore and Before still know the bytes from before the file.
class WriteJournal {
 public:
  // Writes into rom's RomData; without buffers every write is refused before
  // it comes here (the image holds no byte to write).
  explicit WriteJournal(RomImage& rom);
  // A trial over `rom`, which is left as it is (its RomModified too).
  struct Trial {};
  WriteJournal(const RomImage& rom, Trial);

  // The journal's own storage, lent by its maker and given back when the
  // journal goes: a command that inserts many files keeps one and lends it
  // to each file's journal in turn, which then reuses its capacity rather
  // than allocating its own. Its contents never pass from one journal to
  // the next.
  class Storage {
   private:
    friend class WriteJournal;
    struct Span {
      std::size_t offset;
      std::size_t size;
    };
    struct Segment {
      std::size_t offset;
      std::size_t size;
      std::size_t savedAt;
    };
    std::vector<std::uint8_t> saved;
    std::vector<Span> spans;
    std::vector<Segment> firstSaves;
  };
  // A journal that writes into rom's RomData, as above, and keeps its saved
  // bytes in `storage` (none of its own: null for that).
  WriteJournal(RomImage& rom, Storage* storage);
  ~WriteJournal();

  WriteJournal(const WriteJournal&) = delete;
  WriteJournal& operator=(const WriteJournal&) = delete;

  // Saves RomData[from, to), clipped to the image, and tells the image's
  // loaded bytes (LoadedBytes::KeepBefore) before anything there changes.
  void Save(std::int64_t from, std::int64_t to);

  // Puts `byte` at `offset`, which lies inside the image and inside a range
  // saved before; sets RomModified.
  void Write(std::int64_t offset, std::uint8_t byte);

  // Adds one to the byte at `offset` (a string's length byte, saved when it
  // was written), wrapping at 256; sets RomModified.
  void Increment(std::int64_t offset);

  // Drops every later Save, Write and Increment.
  void Discard() { discarding_ = true; }
  bool Discarding() const { return discarding_; }

  // RomData[from, to) as it was before the first Save, into `bytes` (whose
  // storage is reused). Costs the size of the range and of the saved
  // stretches in it, not of every span saved (after one pass over the spans
  // saved since the last call).
  void Before(std::int64_t from, std::int64_t to, std::vector<std::uint8_t>& bytes) const;

  // Puts every saved byte back and gives RomModified the value it had when
  // the journal was made.
  void Restore();

  // How many bytes have been saved (a byte saved twice counts twice).
  std::size_t SavedBytes() const { return saved_.size(); }

  // The byte at `offset` (inside the image) as the writes so far left it.
  std::uint8_t At(std::int64_t offset) const;
  // A trial's copied pages (LoadedBytes::kPageSize bytes each, the last one
  // perhaps shorter); 0 for a journal that writes into the image.
  std::size_t TrialPages() const { return trialPages_.size(); }

 private:
  using Span = Storage::Span;
  // A stretch of bytes whose value from before the file is saved_[savedAt..].
  using Segment = Storage::Segment;
  // Makes firstSaves_ from spans_ when spans were saved since it was made.
  void IndexFirstSaves() const;

  // The trial's copy of the page that holds `offset`, made on first use.
  std::uint8_t& TrialByte(std::int64_t offset);

  // Null for a trial.
  RomImage* rom_;
  bool RomModifiedBefore_;
  std::vector<std::uint8_t> noData_;
  // The image; written only when rom_ is not null.
  const std::vector<std::uint8_t>& data_;
  LoadedBytes* loaded_;
  // A trial's written pages, by number; the last one used, for the bytes
  // of a string that follow one another.
  std::map<std::size_t, std::vector<std::uint8_t>> trialPages_;
  std::size_t lastPage_ = 0;
  std::vector<std::uint8_t>* lastPageBytes_ = nullptr;
  bool discarding_ = false;
  // Where saved_, spans_ and firstSaves_ go back to (null when they are the
  // journal's own).
  Storage* storage_ = nullptr;
  // The saved bytes, span after span; a span that begins where the last one
  // ends is added to it.
  std::vector<std::uint8_t> saved_;
  std::vector<Span> spans_;
  // Each byte's earliest save, as disjoint segments in the order of their
  // offsets, for Before; made of the first `indexedSpans_` spans.
  mutable std::vector<Segment> firstSaves_;
  mutable std::size_t indexedSpans_ = 0;
  mutable std::size_t indexedBytes_ = 0;
};

}  // namespace h4
