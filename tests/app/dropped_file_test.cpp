/*
 * Feeds file names to the function that sorts dropped files and compares the kind it returns:
 * image, table or text.
 */
#include "app/dropped_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace h4 {
namespace {

struct DropCase {
  const char* name;
  std::string file;
  DroppedFileKind kind;
};

void PrintTo(const DropCase& row, std::ostream* out) { *out << row.name; }

class DroppedFileTest : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFileTest, OpensByTheNamesEnding) {
  EXPECT_EQ(KindOfDroppedFileName(GetParam().file), GetParam().kind);
}

// Letter case does not matter and the last path part decides: "/x.nes/notes" ends in "notes", so
// it is text. "nes" has no dot and is no ending by itself. Names that match neither image nor
// table fall to kText.
INSTANTIATE_TEST_SUITE_P(
    Names, DroppedFileTest,
    testing::Values(DropCase{"Image", "/home/me/Halcyra 4.nes", DroppedFileKind::kRom},
                    DropCase{"ImageUpperCase", "DEMO.NES", DroppedFileKind::kRom},
                    DropCase{"Table", "demo.tbl", DroppedFileKind::kTable},
                    DropCase{"TableMixedCase", "/t/Demo.Tbl", DroppedFileKind::kTable},
                    // A script named like a text file is a script, never the table.
                    DropCase{"ScriptTxt", "script.txt", DroppedFileKind::kText},
                    DropCase{"NoEnding", "README", DroppedFileKind::kText},
                    DropCase{"EndingOnlyInTheFolder", "/x.nes/notes", DroppedFileKind::kText},
                    DropCase{"TooShort", "nes", DroppedFileKind::kText}),
    test::CaseName());

}  // namespace
}  // namespace h4
