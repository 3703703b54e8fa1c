// Each Log line of an inserted file comes with its kind and its place, so
// that a frontend takes a line's place from the report, never from the
// line's words or its position in the Log.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "insert/insert_command.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;

struct Expected {
  LogKind kind;
  std::string text;
  std::int64_t line;
  std::int64_t column;
};

struct ReportLinesCase {
  const char* name;
  // The script's text; nullopt for a file that is not there.
  std::optional<std::string> script;
  // The file's lines; "%s" in a text stands for the script's path.
  std::vector<Expected> lines;
};

void PrintTo(const ReportLinesCase& row, std::ostream* out) { *out << row.name; }

constexpr char kRegion[] = ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n";
constexpr char kLoose[] =
    "Warning: line 4: '[$4B' is not a raw code '[$HH]': it writes the byte 4B in place of "
    "these characters.";

const ReportLinesCase kCases[] = {
    {"FailureAfterAWarning",
     std::string(kRegion) + ".TEXT\nA[$4B\nB~\n.ENDT\n",
     {{LogKind::kInfo, "Inserting '%s'.", 0, 0},
      {LogKind::kError, "Insertion Error: 'STRING [B~]'.", 5, 2},
      {LogKind::kError, "No match for for character '~'.", 5, 2},
      {LogKind::kError, "       Changes from this file were undone.", 5, 2},
      {LogKind::kWarning, kLoose, 4, 2}}},
    {"ThroughWithAWarning",
     std::string(kRegion) + ".TEXT\nA[$4B\n.ENDT\n",
     {{LogKind::kInfo, "Inserting '%s'.", 0, 0}, {LogKind::kWarning, kLoose, 4, 2}}},
    {"NotThere",
     std::nullopt,
     {{LogKind::kError, "Error: Could not open INPUT TEXT file.", 0, 0},
      {LogKind::kError, "       Fix the error before continuing.", 0, 0},
      {LogKind::kError, "       '%s'", 0, 0},
      {LogKind::kError, "       No such file or directory.", 0, 0}}},
};

std::string WithPath(std::string text, const std::string& path) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

class ReportLinesTest : public testing::TestWithParam<ReportLinesCase> {};

TEST_P(ReportLinesTest, EachLineHasItsKindAndPlace) {
  TempDir dir;
  const std::string path = dir.File("script.txt");
  if (GetParam().script) test::WriteFileText(path, *GetParam().script);
  RomImage rom = test::LoadedImage(test::Bytes(0x40010, 0));
  CharTable table = test::TableOf({{0x0A, "A"}, {0x0B, "B"}});
  std::optional<std::int32_t> PtrListOffset;
  ScriptedWindow window;
  const InsertOutcome run = InsertTextFiles(rom, table, PtrListOffset, window, {path});
  ASSERT_EQ(run.reports.size(), 1u);
  const InsertFileReport& report = run.reports[0];

  std::vector<ReportLine> expected;
  for (const Expected& line : GetParam().lines) {
    expected.push_back({line.kind, WithPath(line.text, path), path, line.line, line.column});
  }
  EXPECT_EQ(report.log, expected);
  EXPECT_EQ(report.logLines, expected.size());
  // The window got them as report lines, in the Log's order, and nothing
  // else as one.
  EXPECT_EQ(window.reportLines, expected);
  const std::vector<std::string>& log = window.LogLines();
  ASSERT_GE(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log[i], expected[i].text) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReportLinesTest, testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace h4
