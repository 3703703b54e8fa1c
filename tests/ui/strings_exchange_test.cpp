// File > Export strings..., Import strings... and Compare with image... in
// a real window on the demo kit's cartridge.

#include "ui/strings_exchange.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <filesystem>

#include "form_window.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

class StringsExchangeTest : public testing::Test {
 protected:
  // The two refer to each other: form_ is built with the address of window_, which is declared
  // first and so already exists, and window_ gets its pointer back only here, once form_ is there.
  StringsExchangeTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  void SetUp() override {
    test::OpenDemoKit(form_, window_, dir_);
    // Fills the view with blocks that already hold the original text, so a line such as "Buy"
    // stands right after its .TEXT line for Type to find.
    form_.DecodeTextprefilled1->trigger();
  }
  // Replaces the block line `from` (the line after a .TEXT line) by `to`.
  void Type(const QString& from, const QString& to) {
    // A failed ASSERT leaves only Type. The test that called it goes on, already marked as failed.
    ASSERT_TRUE(test::ReplaceBlockLine(*form_.vmText, from, to)) << from.toStdString();
  }
  // Searches the whole log for an exact line, so other messages before or after it do not matter.
  bool Logged(const std::string& line) const {
    const auto& lines = window_.LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test::TempDir dir_;
  test::FormWindow window_;
  TForm1 form_;
};

TEST_F(StringsExchangeTest, ExportWritesWhatTheCompanionWritesOfTheSameScript) {
  Type(QStringLiteral("Buy"), QStringLiteral("Kaufen"));
  for (const std::string name : {"strings.csv", "strings.po"}) {
    SCOPED_TRACE(name);
    // The answer must be queued before the action is triggered, because the save dialog is
    // answered during trigger(). The two passes differ only in the file name's ending.
    window_.saveAnswers.push_back(dir_.File(name));
    form_.Exchange().ExportItem()->trigger();
    EXPECT_TRUE(Logged("Exported: 29 strings to '" + dir_.File(name) + "'."));
  }
  const std::string csv = test::ReadFileString(dir_.File("strings.csv"));
  // The leading line break pins the match to the start of a row. The 6 is the size of the
  // translation in bytes, one for each letter of "Kaufen".
  EXPECT_NE(csv.find("\r\n_Label_0000B0A1,Buy,Kaufen,6,\r\n"), std::string::npos) << csv;

  // The same view saved and given to the companion gives the same file.
  window_.saveAnswers.push_back(dir_.File("script.txt"));
  form_.DumpTEXTdatatoafile1->trigger();
  const test::CliResult exported =
      test::RunCli(dir_,
                   {"export", dir_.File("demo.nes"), std::string(H4_EXAMPLES_DIR) + "/demo.tbl",
                    dir_.File("script.txt"), "-o", dir_.File("cli.csv")},
                   dir_.path());
  // Stops here with the companion's error output, so that the comparison below never runs on a
  // file that was not written.
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(test::ReadFileString(dir_.File("cli.csv")), csv);
}

TEST_F(StringsExchangeTest, APoFileThatCannotBeMadeIsSaidAndNothingIsWritten) {
  // The PO file is made in a private folder of the temporary folder first.
  const QByteArray tmp = qgetenv("TMPDIR");
  // qgetenv returns an empty array both for an unset variable and for an empty one, so this flag
  // decides whether the variable is set again or removed below.
  const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
  // The environment belongs to the whole process, so the old value is put back right after the
  // export, before anything is checked.
  qputenv("TMPDIR", QByteArray::fromStdString(dir_.File("no-such-folder")));
  window_.saveAnswers.push_back(dir_.File("strings.po"));
  form_.Exchange().ExportItem()->trigger();
  if (hadTmp) {
    qputenv("TMPDIR", tmp);
  } else {
    qunsetenv("TMPDIR");
  }
  EXPECT_EQ(window_.LogLines().back(),
            "Error: Could not make the PO file: no private folder could be made for the PO "
            "file.");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("strings.po")));
}

TEST_F(StringsExchangeTest, ImportFillsTheViewInOneUndoableEditAndNamesWhatItRefused) {
  const QString before = form_.vmText->toPlainText();
  // Rows are counted with the header as row 1: the known id is row 2 and is taken, and the unknown
  // _Label_0000FFFF is row 3, the number the warning names.
  test::WriteFileText(dir_.File("edited.csv"),
                      "id,original,translation\r\n"
                      "_Label_0000B0A1,Buy,Kaufen\r\n"
                      "_Label_0000FFFF,Buy,Kaufen\r\n");
  window_.openAnswers.push_back(dir_.File("edited.csv"));
  form_.Exchange().ImportItem()->trigger();
  EXPECT_TRUE(Logged("Warning: '" + dir_.File("edited.csv") +
                     "' row 3, _Label_0000FFFF: not taken: no string of the script has this id."));
  EXPECT_TRUE(Logged("Imported: 1 string, 0 unchanged, 1 refused."));
  QString expected = before;
  // The pattern includes the comment line with the original, so only the line after .TEXT is
  // expected to change and "; Buy" stays as it was.
  expected.replace(QStringLiteral("; Buy\n.TEXT\nBuy\n"), QStringLiteral("; Buy\n.TEXT\nKaufen\n"));
  EXPECT_EQ(form_.vmText->toPlainText(), expected);
  // A single undo has to bring back the whole former text, which fails if the import is made as
  // several edits.
  form_.vmText->undo();
  EXPECT_EQ(form_.vmText->toPlainText(), before);
}

TEST_F(StringsExchangeTest, CompareListsTheStringsAnotherImageOrAPatchChanged) {
  Type(QStringLiteral("Buy"), QStringLiteral("Kaufen"));
  window_.saveAnswers.push_back(dir_.File("script.txt"));
  // This only saves the script. The insertion is done by the companion into another file, so the
  // open image still holds "Buy" and exactly one string differs.
  form_.DumpTEXTdatatoafile1->trigger();
  const std::string table = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
  // The same change is given once as a whole image and once as an IPS patch, and both must lead to
  // the same log line and the same list.
  for (const std::string option : {"-o", "--ips"}) {
    const std::string other = dir_.File(option == "-o" ? "translated.nes" : "translated.ips");
    const test::CliResult made = test::RunCli(
        dir_, {"insert", dir_.File("demo.nes"), table, dir_.File("script.txt"), option, other},
        dir_.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    window_.openAnswers.push_back(other);
    form_.Exchange().CompareItem()->trigger();
    EXPECT_TRUE(Logged("Compared with '" + other + "': 1 of 29 strings differs.")) << other;
    EXPECT_TRUE(form_.Exchange().ComparePanel()->isVisibleTo(&form_));
    // The minus line is the string of the open image, the plus line that of the other one. Only
    // the start of the list is compared.
    EXPECT_TRUE(form_.Exchange().CompareList()->toPlainText().startsWith(
        QStringLiteral("_Label_0000B0A1 (0000B0A1 -> 0000B0A1)\n- Buy\n+ Kaufen\n")));
  }
}

}  // namespace
}  // namespace h4
