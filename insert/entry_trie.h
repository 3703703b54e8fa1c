#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace h4 {

// Answers, for a text, which of a set of indexed entries the text begins with,
// taking the lowest index among all of them (not the longest entry). A lookup
// walks the text once, one hashed step per character, and stops as soon as no
// longer entry could have a lower index than the one found, so its cost is
// bounded by the longest entry and does not grow with the number of entries.
// The trie copies what it needs: the entries' texts may go once it is built.
class EntryTrie {
 public:
  enum class LetterCase {
    kExact,       // every byte must be equal
    kIgnoreAtoZ,  // a to z equal A to Z; every other byte must be equal
  };
  struct Entry {
    int index;  // 0 to 255
    std::string_view text;
  };
  struct Match {
    int index = -1;  // -1 when no entry matched
    std::size_t length = 0;
  };

  // A trie that matches nothing.
  EntryTrie();
  // Entries may come in any order; empty texts are ignored. Of entries with
  // equal texts the lowest index counts.
  EntryTrie(LetterCase letterCase, std::span<const Entry> entries);

  // The lowest-index entry that `text` begins with; an entry longer than the
  // text never matches.
  Match Find(std::string_view text) const;

 private:
  static constexpr std::int16_t kNoIndex = 0x7FFF;
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

  struct Node {
    std::int16_t terminal = kNoIndex;     // lowest index whose entry ends here
    std::int16_t lowestBelow = kNoIndex;  // lowest index of the entries ending further down
  };
  struct Slot {
    std::uint64_t key;  // parent node * 256 + byte, or kEmptyKey
    std::uint32_t child;
  };
  static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};

  std::size_t SlotOf(std::uint64_t key) const;
  std::uint32_t Child(std::uint32_t node, unsigned char c) const;

  std::array<unsigned char, 256> fold_{};
  // Children of the root (node 0) by byte, kNoNode where there is none.
  std::array<std::uint32_t, 256> rootChildren_{};
  std::vector<Node> nodes_;
  // The other edges: an open-addressed hash table, its size a power of two.
  std::vector<Slot> slots_;
  int shift_ = 64;
};

}  // namespace h4
