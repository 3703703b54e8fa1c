/*
 * Reads the shared progress cases from a text file and replays a case's edits on a script. A
 * "case" line opens a new entry and the lines after it fill that entry, so their order in the file
 * matters. The edits run in sequence, each on the script the one before left, and lines of dashes
 * are dropped last.
 */
#include "support/progress_cases.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/cli_runner.h"

namespace h4::test {

std::vector<ProgressCase> ReadProgressCases() {
  std::vector<ProgressCase> cases;
  std::istringstream in(ReadFileString(std::string(H4_TESTDATA_DIR) + "/progress_cases.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.starts_with("#")) continue;
    if (line.starts_with("case ")) {
      cases.emplace_back();
      cases.back().name = line.substr(5);
      continue;
    }
    if (cases.empty()) continue;
    ProgressCase& c = cases.back();
    if (line.starts_with("start ")) {
      c.start = line.substr(6);
    } else if (line == "drop dashes") {
      c.dropDashes = true;
    } else if (line.starts_with("edit ")) {
      const std::size_t arrow = line.find(" =>");
      // Steps over " =>" and one blank. The limit lets an edit end right after the arrow, which
      // empties the block.
      const std::size_t to = std::min(line.size(), arrow + 4);
      c.edits.emplace_back(line.substr(5, arrow - 5), line.substr(to));
    } else if (line.starts_with("expect ")) {
      std::istringstream numbers(line.substr(7));
      std::string of;
      numbers >> c.translated >> of >> c.strings;
    } else {
      ADD_FAILURE() << "progress_cases.txt: " << line;
    }
  }
  return cases;
}

std::string ApplyProgressCase(const ProgressCase& c, std::string script) {
  for (const auto& [from, to] : c.edits) {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    if (from.starts_with("#")) {
      const int number = std::stoi(from.substr(1));
      at = 0;
      for (int n = 0; n < number && at != std::string::npos; ++n) {
        at = script.find("\r\n.TEXT\r\n", n == 0 ? 0 : at + 1);
      }
      if (at != std::string::npos) {
        // Skips the CR LF found before .TEXT, so the replaced span starts at the marker, as in the
        // other branch.
        at += 2;
        length = script.find("\r\n.ENDT", at) - at;
      }
    } else {
      const std::string block = ".TEXT\r\n" + from + "\r\n.ENDT";
      at = script.find(block);
      // Leaves out the 7 bytes of CR LF and .ENDT, which stay in place: for BABA, 18 - 7 = 11.
      length = block.size() - 7;
    }
    if (at == std::string::npos) {
      ADD_FAILURE() << c.name << ": no block " << from;
      continue;
    }
    script.replace(at, length, ".TEXT\r\n" + to);
  }
  if (c.dropDashes) {
    std::string kept;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      // getline leaves the CR on the line, so in a line of dashes the first other character is the
      // last one. A blank line is the CR alone and stays.
      if (line.size() > 1 && line.find_first_not_of('-') == line.size() - 1) continue;
      kept += line + "\n";
    }
    script = kept;
  }
  return script;
}

}  // namespace h4::test
