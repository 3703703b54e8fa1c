#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// One string whose bytes differ between two images of the game.
struct StringChange {
  // The string's id in the first image (as the strings of its decoded
  // script are named: ReadScriptStrings).
  std::string id;
  // File offsets of its length byte in each image; the second is nullopt
  // where the second image has no string in its place.
  std::optional<std::int64_t> oldOffset;
  std::optional<std::int64_t> newOffset;
  // The string's text in each image (StringText), empty where it has none.
  std::string oldText;
  std::string newText;

  friend bool operator==(const StringChange&, const StringChange&) = default;
};

// What CompareImageStrings found.
struct ImageComparison {
  std::vector<StringChange> changes;
  // How many strings the first image's region holds.
  std::size_t strings = 0;
};

// Compares the strings of the text region of `before` and `after`, both
// holding the text bank (HoldsTextBank), through `table`: the n-th string
// from the region's start in one stands for the n-th in the other, as a
// script's blocks stand for the image's strings. Lists, in the region's
// order, each string of `before` whose codes differ from its counterpart's
// or that has none. Only the strings that lie whole inside the region
// count: the filler that runs into its last byte, and what follows it, is
// not a string an insertion writes. Fills the images' CpuView and
// TargetMarks as decoding does; changes nothing else.
ImageComparison CompareImageStrings(RomImage& before, RomImage& after, const CharTable& table);

// The changes as a reviewer reads them: for each, its id and addresses,
// then "- " and the old text, "+ " and the new (each line of a text on a
// line of its own), a blank line after each; then "N of M strings differ".
std::string StringChangesText(const ImageComparison& comparison);

// "N of M strings differ" ("1 of M strings differs").
std::string StringChangesSummary(const ImageComparison& comparison);

// The changes as a table (TableRecord): a header row
// "id,old address,new address,old,new", then one record a change.
std::string StringChangesTable(const ImageComparison& comparison);

}  // namespace h4
