// The window's panels follow the Session: after a command each recomputes
// only what depends on what the command changed.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "form_window.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/translation_tracker.h"
#include "ui/workbench.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::TempDir;

// A window with an image and a table loaded and the script decoded into
// its view.
class PanelsFixture {
 public:
  PanelsFixture() : form(&window) {
    window.qt = &form.QtWindow();
    test::WriteFileBytes(romPath, test::RomBytes(0x40010, 3));
    test::WriteFileText(tablePath, "0A=A\n0B=B\n24=ing\n");
    window.openAnswers.push_back(romPath);
    form.OpenROMfile1->trigger();
    window.openAnswers.push_back(tablePath);
    form.OpenTABLEfile1->trigger();
    form.DecodeText1->trigger();
  }

  TempDir dir;
  const std::string romPath = dir.File("game.nes");
  const std::string tablePath = dir.File("game.tbl");
  FormWindow window;
  TForm1 form;
};

struct PanelCase {
  const char* name;
  std::function<void(PanelsFixture&)> command;
  // Trials of the room meter and counts of the progress the command costs.
  int trials;
  int counts;
};

void PrintTo(const PanelCase& row, std::ostream* out) { *out << row.name; }

const PanelCase kPanelCases[] = {
    {"SaveRomFile",
     [](PanelsFixture& f) {
       f.window.yesNoAnswers.push_back(true);
       f.form.SaveROMfile1->trigger();
     },
     0, 0},
    {"SaveTextData",
     [](PanelsFixture& f) {
       f.window.saveAnswers.push_back(f.dir.File("script.txt"));
       f.form.DumpTEXTdatatoafile1->trigger();
     },
     0, 0},
    {"ClearLog", [](PanelsFixture& f) { f.form.ClearLog1->trigger(); }, 0, 0},
    {"DecodeTextAgain", [](PanelsFixture& f) { f.form.DecodeText1->trigger(); }, 1, 1},
    {"InsertTheViewsText", [](PanelsFixture& f) { f.form.InserttheviewsText1->trigger(); }, 1, 1},
    {"OpenTheTableAgainAfterItChanged",
     [](PanelsFixture& f) {
       test::WriteFileText(f.tablePath, "0A=Z\n0B=B\n24=ing\n");
       f.window.openAnswers.push_back(f.tablePath);
       f.form.OpenTABLEfile1->trigger();
     },
     1, 1},
    {"SwitchTheEncoding", [](PanelsFixture& f) { f.form.Utf8Encoding1->trigger(); }, 1, 1},
};

class PanelsTest : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelsTest, ACommandCostsOnlyTheMeasuresThatDependOnItsChange) {
  PanelsFixture f;
  const int trials = f.form.TheWorkbench().TrialsRun();
  const int counts = f.form.Tracker().CountsMade();
  GetParam().command(f);
  EXPECT_EQ(f.form.TheWorkbench().TrialsRun() - trials, GetParam().trials);
  EXPECT_EQ(f.form.Tracker().CountsMade() - counts, GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(Commands, PanelsTest, testing::ValuesIn(kPanelCases), test::CaseName());

// Text typed just before a command is measured with it, not a pause later.
TEST(PanelsTypingTest, TextTypedBeforeASaveIsMeasuredWithIt) {
  PanelsFixture f;
  f.form.vmText->appendPlainText(QStringLiteral(".TEXT\nAB\n.ENDT"));
  const int trials = f.form.TheWorkbench().TrialsRun();
  f.window.yesNoAnswers.push_back(false);
  f.form.SaveROMfile1->trigger();
  EXPECT_EQ(f.form.TheWorkbench().TrialsRun() - trials, 1);
}

}  // namespace
}  // namespace h4
