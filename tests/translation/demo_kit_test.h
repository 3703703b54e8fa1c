#pragma once

// The demo kit's cartridge, made by h4demo in a temporary folder, and its
// table, for the suites that work on the demo's strings.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "insert/line_encoder.h"
#include "support/cli_runner.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "table/char_table.h"

namespace h4::test {

class DemoKitTest : public testing::Test {
 protected:
  // Makes dir_/demo.nes and reads it into image_, and examples/demo.tbl
  // into table_ and index_. A derived SetUp calls it first and stops on
  // HasFatalFailure().
  void SetUp() override {
    const CliResult made = RunProgram(dir_, H4_DEMO_PATH, {dir_.File("demo.nes")}, dir_.path());
    ASSERT_TRUE(made.started && made.exitCode == 0) << made.err;
    const std::string bytes = ReadFileString(dir_.File("demo.nes"));
    image_.assign(bytes.begin(), bytes.end());
    std::istringstream lines(ReadFileString(std::string(H4_EXAMPLES_DIR) + "/demo.tbl"));
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      entries.push_back(line);
    }
    table_ = MakeTable(entries);
    index_.emplace(table_);
  }

  TempDir dir_;
  std::vector<std::uint8_t> image_;
  CharTable table_;
  std::optional<EncodeIndex> index_;
};

}  // namespace h4::test
