#include "rom/loaded_bytes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return bytes;
}

// Writes `value` over data[from, to) the way every writer must: pages kept first.
void Write(LoadedBytes& loaded, Bytes& data, std::size_t from, std::size_t to, std::uint8_t value) {
  loaded.KeepBefore(data, from, to);
  for (std::size_t i = from; i < to && i < data.size(); ++i) data[i] = value;
}

TEST(LoadedBytes, RebuildsTheLoadedBytesAfterWritesAcrossPages) {
  constexpr std::size_t kPage = LoadedBytes::kPageSize;
  const Bytes original = Pattern(5 * kPage + 123);
  Bytes data = original;
  LoadedBytes loaded;
  EXPECT_FALSE(loaded.Rebuild(data).has_value()) << "nothing recorded";
  loaded.Record(data);

  Write(loaded, data, 0, 1, 0xAA);                              // first byte
  Write(loaded, data, kPage - 2, kPage + 2, 0xBB);              // across a page boundary
  Write(loaded, data, kPage, kPage + 1, 0xCC);                  // a page kept already
  Write(loaded, data, data.size() - 3, data.size() + 9, 0xDD);  // the short last page, clipped
  const std::optional<Bytes> rebuilt = loaded.Rebuild(data);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_TRUE(*rebuilt == original);

  // Recording again takes the image as it is now.
  loaded.Record(data);
  EXPECT_TRUE(loaded.Rebuild(data) == std::optional<Bytes>(data));
}

// The pages written since the file last held the image: a page written
// before a save and again after it counts again, and the kept pages (the
// loaded bytes) do not change with a save.
TEST(LoadedBytes, PagesWrittenSinceDiskStartAgainAtEachSave) {
  constexpr std::size_t kPage = LoadedBytes::kPageSize;
  const Bytes original = Pattern(4 * kPage);
  Bytes data = original;
  LoadedBytes loaded;
  loaded.Record(data);
  Write(loaded, data, 3 * kPage, 3 * kPage + 1, 0xAA);
  Write(loaded, data, kPage - 1, kPage + 1, 0xBB);
  Write(loaded, data, 3 * kPage + 5, 3 * kPage + 6, 0xCC);
  EXPECT_EQ(loaded.PagesWrittenSinceDisk(), (std::set<std::size_t>{0, 1, 3}));

  loaded.MarkOnDisk(data);
  EXPECT_TRUE(loaded.PagesWrittenSinceDisk().empty());
  EXPECT_EQ(loaded.DiskPageCrcs(), PageCrcs(data));
  Write(loaded, data, kPage + 9, kPage + 10, 0xDD);
  Write(loaded, data, 2 * kPage, 2 * kPage + 1, 0xEE);
  EXPECT_EQ(loaded.PagesWrittenSinceDisk(), (std::set<std::size_t>{1, 2}));
  EXPECT_EQ(loaded.KeptPages().size(), 4u);
  EXPECT_TRUE(loaded.Rebuild(data) == std::optional<Bytes>(original));

  loaded.Record(data);
  EXPECT_TRUE(loaded.PagesWrittenSinceDisk().empty());
  EXPECT_TRUE(loaded.KeptPages().empty());
  Write(loaded, data, kPage, kPage + 1, 0x11);
  EXPECT_EQ(loaded.PagesWrittenSinceDisk(), (std::set<std::size_t>{1}));
}

// A write that did not keep its page first makes the loaded bytes unknown:
// no patch against a guess.
TEST(LoadedBytes, WriteWithoutKeepingIsNoticed) {
  const Bytes original = Pattern(3 * LoadedBytes::kPageSize);
  Bytes data = original;
  LoadedBytes loaded;
  loaded.Record(data);
  data[2 * LoadedBytes::kPageSize + 7] ^= 1;
  EXPECT_FALSE(loaded.Rebuild(data).has_value());
  data[2 * LoadedBytes::kPageSize + 7] ^= 1;  // written back as it was
  EXPECT_TRUE(loaded.Rebuild(data) == std::optional<Bytes>(original));
  data.push_back(0);
  EXPECT_FALSE(loaded.Rebuild(data).has_value()) << "another size";
}

// What changed since the last look is told from the pages written since it
// alone; each row is a run of looks, each look a few writes and whether the
// image then differs from the last look. A write that puts back what the
// last look saw is no change; one that puts back the loaded byte after a
// look that saw another is.
struct SeenWrite {
  std::size_t from;
  std::size_t to;
  std::uint8_t value;
};
struct Look {
  std::vector<SeenWrite> writes;
  bool changed;
};
struct SeenCase {
  const char* name;
  std::vector<Look> looks;
};

TEST(LoadedBytes, ChangedSinceSeenTellsEveryChangeFromTheWrittenPages) {
  constexpr std::size_t kPage = LoadedBytes::kPageSize;
  const Bytes original = Pattern(4 * kPage + 100);
  const std::uint8_t at5 = original[5];
  const std::uint8_t atPage = original[kPage];
  const SeenCase cases[] = {
      {"NothingWritten", {{{}, false}}},
      {"OneByte", {{{{5, 6, 0xEE}}, true}, {{}, false}}},
      {"TheSameByteAgain", {{{{5, 6, at5}}, false}}},
      {"BackToTheLoadedByteInTheNextLook", {{{{5, 6, 0xEE}}, true}, {{{5, 6, at5}}, true}}},
      {"ChangedAndBackInOneLook", {{{{5, 6, 0xEE}, {5, 6, at5}}, false}}},
      {"AcrossAPageOnePageChanged",
       {{{{kPage - 1, kPage + 1, 0xEE}, {kPage - 1, kPage, original[kPage - 1]}}, true}}},
      {"TwoPagesOneBack",
       {{{{5, 6, 0xEE}, {kPage, kPage + 1, 0xEE}}, true},
        {{{5, 6, at5}, {kPage, kPage + 1, 0xEE}}, true},
        {{{kPage, kPage + 1, atPage}}, true},
        {{}, false}}},
      {"TheShortLastPage", {{{{original.size() - 1, original.size() + 5, 0xEE}}, true}}},
  };
  for (const SeenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = original;
    LoadedBytes loaded;
    loaded.Record(data);
    for (std::size_t look = 0; look < c.looks.size(); ++look) {
      for (const SeenWrite& write : c.looks[look].writes) {
        Write(loaded, data, write.from, write.to, write.value);
      }
      EXPECT_EQ(loaded.ChangedSinceSeen(data), c.looks[look].changed) << "look " << look;
      loaded.MarkSeen();
    }
  }
}

}  // namespace
}  // namespace h4
