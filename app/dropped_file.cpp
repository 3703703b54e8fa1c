/*
 * Chooses how a dropped file is opened from the ending of its name alone; the file itself is not
 * read.
 */
#include "app/dropped_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace h4 {

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  // The size test comes first, since a shorter text would put the start of the comparison before
  // its beginning. "A.NES" matches ".nes".
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

DroppedFileKind KindOfDroppedFileName(const std::string& name) {
  if (EndsWithNoCase(name, ".nes")) return DroppedFileKind::kRom;
  if (EndsWithNoCase(name, ".tbl")) return DroppedFileKind::kTable;
  return DroppedFileKind::kText;
}

}  // namespace h4
