#pragma once

#include <string>
#include <utility>
#include <vector>

namespace h4::test {

// A case of tests/data/progress_cases.txt: an edit of the demo kit's script
// and the translation progress it gives, shared by the suites of the core,
// the companion, the window and the page.
struct ProgressCase {
  std::string name;
  // "template" or "filled": the script the edits start from.
  std::string start;
  // Block content (or "#N", a block number from 1), and what replaces it.
  std::vector<std::pair<std::string, std::string>> edits;
  bool dropDashes = false;
  int translated = 0;
  int strings = 0;
};

std::vector<ProgressCase> ReadProgressCases();

// `script` (CR LF lines, as decoded) with the case's edits made.
std::string ApplyProgressCase(const ProgressCase& c, std::string script);

}  // namespace h4::test
