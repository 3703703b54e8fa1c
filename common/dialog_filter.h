#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace h4 {

// One entry of a file dialog's filter: what the user reads, and the name
// patterns it shows.
struct DialogFilterEntry {
  std::string description;
  // Patterns such as "*.nes"; "*" for every file.
  std::vector<std::string> patterns;

  friend bool operator==(const DialogFilterEntry&, const DialogFilterEntry&) = default;
};

// The entries of a filter as the commands give it (FileDialogSetup::filter):
// "description|pattern", pairs repeating with "|" between them ("Nes
// file|*.nes|Table file|*.tbl"); one entry's patterns are separated by ";"
// and stripped of blanks, empty ones dropped. "*.*" stands for every file,
// as where these filters come from, so it becomes "*" (names without a dot
// included). A description without a pattern after it is no entry. Every
// frontend reads filters through this.
std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter);

}  // namespace h4
