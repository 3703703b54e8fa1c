/*
 * Checks that a journal of writes to a ROM image can give back the bytes from before the first
 * write, undo the writes exactly, keep later writes out of the image after Discard, and run as a
 * trial that leaves the image alone. The tests start from images whose bytes follow from their
 * offsets, so the expected old bytes are computed again and not taken from a saved copy. Apply
 * carries the order of calls: a range is saved first, then each of its bytes is written or counted
 * up. Before is asked between and after writes, and Restore ends a sequence.
 */
#include "insert/write_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "rom/rom_image.h"

namespace h4 {
namespace {

constexpr std::size_t kImageSize = 0x3000;

// 37 is odd, so 256 bytes in a row all differ and a restore shifted by a few bytes would show.
// Pattern(0) is 0x0B and Pattern(1) is 0x30.
std::uint8_t Pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 37 + 11); }

RomImage PatternImage() {
  std::vector<std::uint8_t> data(kImageSize);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = Pattern(i);
  return LoadedRomImage(std::move(data), "image.nes");
}

// The range is half open, like those of Save and Before: the byte at to is left out.
std::vector<std::uint8_t> PatternBytes(std::size_t from, std::size_t to) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = from; i < to; ++i) bytes.push_back(Pattern(i));
  return bytes;
}

// One write of the insertion: its range saved, then each byte of it
// written (or, for a length byte, counted up).
struct Write {
  std::int64_t from;
  std::int64_t to;
  // When set, each byte of the range goes up by one instead of being replaced, so the result
  // depends on the writes before it.
  bool increment = false;
};

void Apply(WriteJournal& journal, const Write& write) {
  // Has to come before the loop: the journal must take the bytes while they still hold their old
  // values.
  journal.Save(write.from, write.to);
  for (std::int64_t at = write.from; at < write.to; ++at) {
    if (write.increment) {
      journal.Increment(at);
    } else {
      // Values run from 0xE0 to 0xEF by the low four bits of the offset, so offset 0x105 gets
      // 0xE5.
      journal.Write(at, static_cast<std::uint8_t>(0xE0 + (at & 0xF)));
    }
  }
}

// Sequences of writes that run on from one another (and are kept as one
// span), overlap, go back over earlier ones, and lie apart.
const std::vector<std::vector<Write>> kSequences = {
    {{0x100, 0x101}, {0x101, 0x110}, {0x110, 0x111}, {0x111, 0x120}},
    {{0x200, 0x240}, {0x220, 0x260}, {0x1F0, 0x230}},
    {{0x300, 0x301}, {0x301, 0x310}, {0x300, 0x301, true}, {0x300, 0x302}},
    {{0x10, 0x20}, {0x2F00, 0x3000}, {0x15, 0x2F10}, {0x0, 0x3000}},
};

TEST(WriteJournal, BeforeAndRestoreGiveTheBytesFromBeforeTheFirstWrite) {
  for (std::size_t k = 0; k < kSequences.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "sequence " << k);
    RomImage rom = PatternImage();
    WriteJournal journal(rom);
    for (const Write& write : kSequences[k]) Apply(journal, write);
    EXPECT_TRUE(rom.RomModified);
    // Makes sure the sequence changed something; otherwise the checks of the old bytes would prove
    // nothing.
    EXPECT_NE(rom.Buffers->RomData, PatternBytes(0, kImageSize));

    // Whole, and in pieces that cut across the writes.
    std::vector<std::uint8_t> before;
    journal.Before(0, kImageSize, before);
    EXPECT_EQ(before, PatternBytes(0, kImageSize));
    // The first range cuts across three writes of sequence 0, the second starts inside one write
    // of sequence 1 and crosses the others, and the last runs to the image's end. Where a sequence
    // did not write, Before must give the bytes as they stand.
    for (const auto& [from, to] : {std::pair{0x105, 0x115}, std::pair{0x1F8, 0x241},
                                   std::pair{0x300, 0x301}, std::pair{0x2EFF, 0x3000}}) {
      journal.Before(from, to, before);
      EXPECT_EQ(before, PatternBytes(from, to)) << std::hex << "from 0x" << from;
    }

    journal.Restore();
    EXPECT_EQ(rom.Buffers->RomData, PatternBytes(0, kImageSize));
    EXPECT_FALSE(rom.RomModified);
  }
}

TEST(WriteJournal, RandomWritesAreUndoneExactly) {
  // A fixed seed gives the same writes on each run, so a failure can be repeated.
  std::mt19937 random(20270104);
  for (int round = 0; round < 20; ++round) {
    RomImage rom = PatternImage();
    WriteJournal journal(rom);
    for (int n = 0; n < 200; ++n) {
      const std::int64_t from = static_cast<std::int64_t>(random() % kImageSize);
      // The length is 1 to 300 bytes, cut at the image's end; from lies inside the image, so no
      // range is empty.
      const std::int64_t to =
          std::min<std::int64_t>(from + 1 + static_cast<std::int64_t>(random() % 300), kImageSize);
      Apply(journal, {from, to, random() % 4 == 0});
      // True after writes 50, 100, 150 and 200 of a round.
      if (n % 50 == 49) {
        // Asked in between, as a check may: later writes are still undone.
        std::vector<std::uint8_t> before;
        journal.Before(0, kImageSize, before);
        ASSERT_EQ(before, PatternBytes(0, kImageSize)) << "round " << round << ", write " << n;
      }
    }
    journal.Restore();
    ASSERT_EQ(rom.Buffers->RomData, PatternBytes(0, kImageSize)) << "round " << round;
  }
}

TEST(WriteJournal, WritesAfterABeforeRunningOnFromTheLastAreKnownToTheNextOne) {
  RomImage rom = PatternImage();
  WriteJournal journal(rom);
  std::vector<std::uint8_t> before;
  Apply(journal, {0x500, 0x510});
  journal.Before(0x500, 0x520, before);
  EXPECT_EQ(before, PatternBytes(0x500, 0x520));
  // Starts exactly where the first write ended, after Before has already been asked, so the next
  // Before must also know the bytes added to that span.
  Apply(journal, {0x510, 0x520});
  journal.Before(0x500, 0x520, before);
  EXPECT_EQ(before, PatternBytes(0x500, 0x520));
}

TEST(WriteJournal, DiscardKeepsTheImageAsItStoodAndStillUndoes) {
  RomImage rom = PatternImage();
  rom.RomModified = true;  // changed before the file: stays so after the undo
  WriteJournal journal(rom);
  Apply(journal, {0x400, 0x408});
  const std::vector<std::uint8_t> written = rom.Buffers->RomData;
  journal.Discard();
  EXPECT_TRUE(journal.Discarding());
  // Overlaps the bytes written before Discard and goes on past them, so both saved and new offsets
  // are covered.
  Apply(journal, {0x404, 0x420});
  Apply(journal, {0x400, 0x401, true});
  EXPECT_EQ(rom.Buffers->RomData, written);

  std::vector<std::uint8_t> before;
  // Wider than all the writes on both sides, so untouched bytes are asked for as well.
  journal.Before(0x3F0, 0x430, before);
  EXPECT_EQ(before, PatternBytes(0x3F0, 0x430));
  journal.Restore();
  EXPECT_EQ(rom.Buffers->RomData, PatternBytes(0, kImageSize));
  EXPECT_TRUE(rom.RomModified);
}

TEST(WriteJournal, SavesAreClippedToTheImageAndToldToTheLoadedBytes) {
  RomImage rom = PatternImage();
  WriteJournal journal(rom);
  journal.Save(-5, 3);
  journal.Save(kImageSize - 2, kImageSize + 10);
  // Bytes 0 to 2 of the first range and the last two bytes of the image are kept: 3 + 2 = 5.
  EXPECT_EQ(journal.SavedBytes(), 5u);
  journal.Write(0, 0xAA);
  journal.Write(kImageSize - 1, 0xBB);
  // The loaded bytes are still known after the writes.
  const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, PatternBytes(0, kImageSize));
}

// A trial journal sees the same bytes as one that writes into the image,
// for every sequence and for random writes, while the image, its RomModified
// and its loaded bytes stay as they were, and it holds only the pages
// written.
TEST(WriteJournal, ATrialSeesWhatTheWritesWouldMakeAndLeavesTheImage) {
  std::vector<std::vector<Write>> sequences = kSequences;
  std::mt19937 random(20270104);
  for (int round = 0; round < 10; ++round) {
    std::vector<Write> writes;
    for (int n = 0; n < 100; ++n) {
      const std::int64_t from = static_cast<std::int64_t>(random() % kImageSize);
      const std::int64_t to =
          std::min<std::int64_t>(from + 1 + static_cast<std::int64_t>(random() % 300), kImageSize);
      writes.push_back({from, to, random() % 4 == 0});
    }
    sequences.push_back(std::move(writes));
  }
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "sequence " << k);
    RomImage written = PatternImage();
    // The trial takes a const image. Its buffers are reached through a pointer, so the test still
    // compares the bytes at the end.
    const RomImage image = PatternImage();
    WriteJournal real(written);
    WriteJournal trial(image, WriteJournal::Trial{});
    std::set<std::size_t> pages;
    for (const Write& write : sequences[k]) {
      Apply(real, write);
      Apply(trial, write);
      for (auto at = write.from; at < write.to; ++at) {
        // A set, so a page touched by several writes counts once, as TrialPages must count it.
        pages.insert(static_cast<std::size_t>(at) / LoadedBytes::kPageSize);
      }
    }
    std::size_t differing = 0;
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(kImageSize); ++at) {
      // Counts each mismatch but reports only the first five, which keeps a broad failure
      // readable.
      if (trial.At(at) != written.Buffers->RomData[static_cast<std::size_t>(at)] &&
          ++differing <= 5) {
        // The braces turn the byte into an int, because a stream would print a std::uint8_t as a
        // character.
        ADD_FAILURE() << std::hex << "at 0x" << at << ": trial 0x" << int{trial.At(at)}
                      << ", written 0x"
                      << int{written.Buffers->RomData[static_cast<std::size_t>(at)]};
      }
    }
    EXPECT_EQ(differing, 0u);
    std::vector<std::uint8_t> before;
    trial.Before(0, kImageSize, before);
    EXPECT_EQ(before, PatternBytes(0, kImageSize));
    EXPECT_EQ(trial.TrialPages(), pages.size());
    EXPECT_EQ(image.Buffers->RomData, PatternBytes(0, kImageSize)) << "the trial wrote the image";
    EXPECT_FALSE(image.RomModified);
    EXPECT_TRUE(image.Buffers->Loaded.KeptPages().empty());
    EXPECT_TRUE(image.Buffers->Loaded.PagesWrittenSinceDisk().empty());
  }
}

}  // namespace
}  // namespace h4
