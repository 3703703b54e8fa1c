#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace h4 {

// One string that a script file wrote: the one opened by a .TEXT line.
struct InsertedString {
  // File offset of its length byte.
  std::int32_t offset = 0;
  // Encoded bytes it holds after its length byte (what the length byte
  // counts), up to where the string ended or the insertion stopped.
  int length = 0;
  // Name of the last label line read after the previous .TEXT line (or after
  // the start of the file) and before this string's .TEXT line; empty when
  // there was none.
  std::string label;
};

// What inserting one script file did, for reports such as a room check of a
// dry run. Filled as far as the insertion got, also for a file that failed.
struct InsertFileReport {
  // The path as the file dialog gave it.
  std::string path;
  // False when the file could not be opened (nothing else is filled then).
  bool opened = false;
  // True when the whole file got through and its pointers were written;
  // false when it failed, in which case everything it wrote was undone.
  bool inserted = false;
  // StartOffset and EndOffset as the file left them (-1: never declared).
  std::int32_t StartOffset = -1;
  std::int32_t EndOffset = -1;
  // The highest value WritePos held during the file (it starts at 0). Once
  // the file has a .START-TEXT, HighestWritePos - StartOffset is the room its
  // strings took, and EndOffset - 1 - HighestWritePos the room left (the last
  // byte a string can use is EndOffset - 2).
  std::int32_t HighestWritePos = 0;
  // Every string in the order of its .TEXT line.
  std::vector<InsertedString> strings;
};

}  // namespace h4
