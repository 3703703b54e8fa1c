/*
 * Finds the lowest-index entry that a text begins with. The constructor folds each entry's bytes
 * and grows nodes and edges in a temporary map, then copies the edges into a flat hash table. Find
 * folds its text with the same array and follows those edges through Child, using a direct array
 * for the first byte.
 */
#include "insert/entry_trie.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace h4 {

EntryTrie::EntryTrie() : EntryTrie(LetterCase::kExact, {}) {}

EntryTrie::EntryTrie(LetterCase letterCase, std::span<const Entry> entries) {
  for (int c = 0; c < 256; ++c) {
    const bool upper = c >= 'A' && c <= 'Z';
    fold_[static_cast<std::size_t>(c)] = static_cast<unsigned char>(
        letterCase == LetterCase::kIgnoreAtoZ && upper ? c - 'A' + 'a' : c);
  }
  rootChildren_.fill(kNoNode);
  nodes_.emplace_back();

  std::unordered_map<std::uint64_t, std::uint32_t> edges;
  for (const Entry& entry : entries) {
    if (entry.text.empty()) continue;
    const auto index = static_cast<std::int16_t>(entry.index);
    std::uint32_t node = 0;
    for (const char c : entry.text) {
      Node& here = nodes_[node];
      // Updated before stepping down, so a node's lowestBelow covers longer entries only; the
      // entry ending at a node counts in its terminal instead.
      here.lowestBelow = std::min(here.lowestBelow, index);
      const std::uint64_t key = std::uint64_t{node} * 256 + fold_[static_cast<unsigned char>(c)];
      const auto [edge, added] = edges.try_emplace(key, static_cast<std::uint32_t>(nodes_.size()));
      // The new node's number was taken from nodes_.size() just above, so it must be appended at
      // once. Appending may move the vector, after which `here` must not be used.
      if (added) nodes_.emplace_back();
      node = edge->second;
    }
    nodes_[node].terminal = std::min(nodes_[node].terminal, index);
  }

  // Load factor at most one half, so probe runs stay short.
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, edges.size() * 2));
  // Keeps as many top bits of the hash as the capacity needs: 16 slots give a shift of 60, hence
  // slots 0 to 15.
  shift_ = 64 - std::countr_zero(capacity);
  slots_.assign(capacity, Slot{kEmptyKey, kNoNode});
  for (const auto& [key, child] : edges) {
    // Keys below 256 have node 0 as parent, so the key is the byte itself.
    if (key < 256) rootChildren_[key] = child;
    std::size_t slot = SlotOf(key);
    while (slots_[slot].key != kEmptyKey) slot = (slot + 1) & (capacity - 1);
    slots_[slot] = Slot{key, child};
  }
}

std::size_t EntryTrie::SlotOf(std::uint64_t key) const {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
}

std::uint32_t EntryTrie::Child(std::uint32_t node, unsigned char c) const {
  const std::uint64_t key = std::uint64_t{node} * 256 + c;
  const std::size_t mask = slots_.size() - 1;
  // Linear probing with wrap-around; it ends because at least half the slots are empty.
  for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & mask) {
    if (slots_[slot].key == key) return slots_[slot].child;
    if (slots_[slot].key == kEmptyKey) return kNoNode;
  }
}

EntryTrie::Match EntryTrie::Find(std::string_view text) const {
  if (text.empty()) return {};
  std::uint32_t node = rootChildren_[fold_[static_cast<unsigned char>(text[0])]];
  std::int16_t best = kNoIndex;
  std::size_t bestLength = 0;
  for (std::size_t depth = 1; node != kNoNode; ++depth) {
    const Node& here = nodes_[node];
    // With 9 "a", 5 "ab" and 2 "abc", the text "abcd" goes from 9 to 5 to 2 and matches length 3.
    // Were "a" index 1, the walk would stop at depth 1, since nothing below is lower.
    if (here.terminal < best) {
      best = here.terminal;
      bestLength = depth;
    }
    // Nothing further down can win: no entry there, or none with a lower index.
    if (here.lowestBelow >= best || depth == text.size()) break;
    node = Child(node, fold_[static_cast<unsigned char>(text[depth])]);
  }
  if (best == kNoIndex) return {};
  return Match{best, bestLength};
}

}  // namespace h4
