#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "insert/insert_report.h"

namespace h4 {

// The strings that the files inserted so far in one command wrote, by the
// bytes they hold (a string's length byte to its last byte): for each byte,
// the latest file whose strings cover it, and of that file's strings the
// first, in the order of their .TEXT lines, that covers it. A file adds its
// strings once it has got through; each file asks only about its own
// pointer slots, so the command's cost grows with its strings, not with the
// files times their strings.
class EarlierStrings {
 public:
  // Adds the strings of `report`, a file that got through, after those of
  // the files before it.
  void Add(const InsertFileReport& report);

  struct Hit {
    // The file, in the order the files were added (from 0), and its path.
    std::size_t file = 0;
    const std::string* path = nullptr;
    // The string that covers the byte, and its index in its file's strings.
    InsertedString string;
    std::size_t index = 0;
  };
  // What covers file offset `offset`; nullopt when no earlier string does.
  std::optional<Hit> At(std::int64_t offset) const;

  bool empty() const { return covered_.empty(); }

 private:
  struct Cover {
    std::int64_t end;  // one past its last byte
    std::size_t file;
    std::size_t index;
    std::int32_t offset;
    int length;
  };
  // Makes `at` the start of a stretch.
  void Split(std::int64_t at);
  // Disjoint stretches by their first byte.
  std::map<std::int64_t, Cover> covered_;
  std::vector<std::string> paths_;
};

}  // namespace h4
