// The window never inserts or writes over a script behind the user's back:
// inserting the file the view holds with unsaved changes asks first; the
// view's file changed by another program (another editor, another window)
// asks before it is reloaded, and a save over it asks first.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "app/save_text_data.h"
#include "app/text_view.h"
#include "common/program.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/file_watch.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::TempDir;
using Reply = test::ScriptedWindow::Reply;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

const char kRegion[] = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";

// One window on the demo-sized image and a table, its view holding a script.
struct Window {
  explicit Window(const TempDir& dir) : form(&layer) {
    layer.qt = &form.QtWindow();
    const std::string rom = dir.File("game.nes");
    if (!std::filesystem::exists(rom)) test::WriteFileBytes(rom, test::RomBytes(0x40010, 3));
    layer.openAnswers.push_back(rom);
    form.OpenROMfile1->trigger();
    const std::string table = dir.File("game.tbl");
    test::WriteFileText(table, "0A=A\n0B=B\n");
    layer.openAnswers.push_back(table);
    form.OpenTABLEfile1->trigger();
  }

  void Open(const std::string& script) {
    layer.openAnswers.push_back(script);
    form.OpenTEXTfile1->trigger();
    Forget();
  }

  void Type(const QString& text) {
    form.vmText->moveCursor(QTextCursor::End);
    form.vmText->insertPlainText(text);
  }

  void Forget() {
    layer.questions.clear();
    layer.log.Clear();
    form.Log->clear();
  }

  std::string View() const {
    return form.vmText->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toStdString();
  }

  FormWindow layer;
  TForm1 form;
};

std::string ImageBytesAt(const TForm1& form, std::size_t offset, std::size_t count) {
  const std::vector<std::uint8_t>& data = form.TheSession().RomImage.Buffers->RomData;
  return std::string(data.begin() + static_cast<std::ptrdiff_t>(offset),
                     data.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// --- Insert TEXT data to ROM of the file the view holds ---------------------

struct InsertCase {
  const char* name;
  // The button pressed (nullopt: Escape).
  std::optional<std::size_t> answer;
  // What is inserted after the first string's length byte ("" when nothing
  // is), and what the file holds afterwards.
  std::string inserted;
  std::string file;
  bool stillChanged;
};

void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.name; }

class InsertHeldScriptTest : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertHeldScriptTest, AsksWhetherToSaveTheViewFirst) {
  const InsertCase& c = GetParam();
  TempDir dir;
  Window window(dir);
  const std::string script = dir.File("script.txt");
  test::WriteFileText(script, std::string(kRegion) + ".TEXT\r\nAB\r\n.ENDT\r\n");
  window.Open(script);
  // The view says "BA", the file still "AB".
  QTextCursor cursor = window.form.vmText->document()->find(QStringLiteral("AB"));
  cursor.insertText(QStringLiteral("BA"));
  ASSERT_TRUE(window.form.TheSession().TextView.TextModified);
  const std::string before = ImageBytesAt(window.form, 0x2F07E, 2);

  window.layer.choiceAnswers.push_back(c.answer);
  window.layer.openManyAnswers.push_back(std::vector<std::string>{script});
  window.form.InsertTEXTdatatoROM1->trigger();

  ASSERT_EQ(window.layer.choiceQuestions.size(), 1u);
  const auto& asked = window.layer.choiceQuestions[0];
  EXPECT_EQ(asked.caption, kInsertViewCaption);
  EXPECT_EQ(asked.text, "'" + script +
                            "' is open in the text view with changes that are not saved to it. "
                            "Save the text view to it and insert it, or insert the file as it is "
                            "on disk?");
  EXPECT_EQ(asked.choices,
            (std::vector<std::string>{"&Save and insert", "Insert the file on &disk", "Cancel"}));
  EXPECT_TRUE(window.layer.questions.empty());
  EXPECT_EQ(ImageBytesAt(window.form, 0x2F07E, 2), c.inserted.empty() ? before : c.inserted);
  EXPECT_EQ(test::ReadFileString(script), std::string(kRegion) + c.file);
  EXPECT_EQ(window.form.TheSession().TextView.TextModified, c.stillChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InsertHeldScriptTest,
    testing::Values(InsertCase{"SaveAndInsert", 0u, "\x0B\x0A", ".TEXT\r\nBA\r\n.ENDT\r\n", false},
                    InsertCase{"InsertTheFileOnDisk", 1u, "\x0A\x0B", ".TEXT\r\nAB\r\n.ENDT\r\n",
                               true},
                    InsertCase{"Cancel", 2u, "", ".TEXT\r\nAB\r\n.ENDT\r\n", true},
                    InsertCase{"Escape", std::nullopt, "", ".TEXT\r\nAB\r\n.ENDT\r\n", true}),
    test::CaseName());

// The view unchanged, or holding another file: nothing to ask.
TEST(InsertHeldScript, AnUnchangedViewOrAnotherFileAsksNothing) {
  TempDir dir;
  Window window(dir);
  const std::string script = dir.File("script.txt");
  const std::string other = dir.File("other.txt");
  for (const std::string& path : {script, other}) {
    test::WriteFileText(path, std::string(kRegion) + ".TEXT\r\nAB\r\n.ENDT\r\n");
  }
  window.Open(script);
  window.layer.openManyAnswers.push_back(std::vector<std::string>{script});
  window.form.InsertTEXTdatatoROM1->trigger();
  window.Type(QStringLiteral("; a note"));
  window.layer.openManyAnswers.push_back(std::vector<std::string>{other});
  window.form.InsertTEXTdatatoROM1->trigger();
  EXPECT_TRUE(window.layer.choiceQuestions.empty());
  EXPECT_EQ(ImageBytesAt(window.form, 0x2F07E, 2), "\x0A\x0B");
}

// --- The view's file changed on disk ----------------------------------------

class ChangedOnDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    script_ = dir_.File("script.txt");
    test::WriteFileText(script_, kOriginal);
    window_.Open(script_);
  }

  // Another program writes `bytes` to the script; waits until the window has
  // asked about it (or `seconds` passed).
  bool OtherProgramWrites(const std::string& bytes, Window& window) {
    test::WriteFileText(script_, bytes);
    const std::size_t asked = window.layer.questions.size();
    return QTest::qWaitFor([&] { return window.layer.questions.size() > asked; }, 5000);
  }

  static constexpr char kOriginal[] = ".TEXT\r\nAB\r\n.ENDT\r\n";
  static constexpr char kOthers[] = ".TEXT\r\nBA\r\n.ENDT\r\n";
  TempDir dir_;
  Window window_{dir_};
  std::string script_;
};

TEST_F(ChangedOnDiskTest, YesReloadsTheFile) {
  window_.layer.yesNoAnswers.push_back(true);
  ASSERT_TRUE(OtherProgramWrites(kOthers, window_));
  EXPECT_EQ(window_.layer.questions[0].text,
            "'" + script_ + "' was changed by another program. Reload it?");
  EXPECT_EQ(window_.layer.questions[0].caption, kChangedOnDiskCaption);
  EXPECT_EQ(window_.View(), kOthers);
  EXPECT_FALSE(window_.form.TheSession().TextView.TextModified);
  EXPECT_EQ(LogViewLines(window_.form).back(), "Success: TEXT data loaded from '" + script_ + "'.");
}

// No keeps the view's text, which then counts as changed; a save over the
// file asks, and only Yes writes over the other program's bytes.
TEST_F(ChangedOnDiskTest, NoKeepsTheViewAndASaveOverTheFileAsksFirst) {
  window_.layer.yesNoAnswers.push_back(false);
  ASSERT_TRUE(OtherProgramWrites(kOthers, window_));
  EXPECT_EQ(window_.View(), kOriginal);
  EXPECT_TRUE(window_.form.TheSession().TextView.TextModified);
  QTest::qWait(3 * ViewFileWatch::kSettleMs);
  EXPECT_EQ(window_.layer.questions.size(), 1u) << "the same bytes are not asked about again";

  for (const bool yes : {false, true}) {
    window_.layer.questions.clear();
    window_.layer.saveAnswers.push_back(script_);
    window_.layer.yesNoAnswers.push_back(yes);
    window_.form.DumpTEXTdatatoafile1->trigger();
    ASSERT_EQ(window_.layer.questions.size(), 1u);
    EXPECT_EQ(window_.layer.questions[0].text,
              "'" + script_ +
                  "' was changed by another program since the text view read it. Replace it "
                  "with the text view's text?");
    EXPECT_EQ(test::ReadFileString(script_), yes ? kOriginal : kOthers);
    EXPECT_EQ(window_.form.TheSession().TextView.TextModified, !yes);
  }
  // The close query's Yes saves the same way: the file now is the view's.
  window_.Type(QStringLiteral("; more"));
  window_.layer.questions.clear();
  window_.layer.yesNoAnswers.push_back(true);
  window_.layer.saveAnswers.push_back(script_);
  window_.form.close();
  EXPECT_EQ(window_.layer.questions.size(), 1u) << "only the close query's own question";
}

// Changed text: the question says the changes would go; Yes reloads
// without asking about them again.
TEST_F(ChangedOnDiskTest, ChangedTextIsNamedInTheQuestion) {
  window_.Type(QStringLiteral("; mine"));
  window_.layer.yesNoAnswers.push_back(true);
  ASSERT_TRUE(OtherProgramWrites(kOthers, window_));
  EXPECT_EQ(window_.layer.questions[0].text,
            "'" + script_ +
                "' was changed by another program, and the text view holds changes not saved to "
                "it. Reload the file and drop the text view's changes?");
  EXPECT_EQ(window_.layer.questions.size(), 1u);
  EXPECT_EQ(window_.View(), kOthers);
}

// The window's own save, and a file only touched, ask nothing.
TEST_F(ChangedOnDiskTest, OwnSavesAndATouchAskNothing) {
  window_.Type(QStringLiteral("; mine"));
  window_.layer.saveAnswers.push_back(script_);
  window_.form.DumpTEXTdatatoafile1->trigger();
  std::filesystem::last_write_time(script_, std::filesystem::file_time_type::clock::now());
  QTest::qWait(3 * ViewFileWatch::kSettleMs);
  EXPECT_TRUE(window_.layer.questions.empty());
  EXPECT_EQ(window_.form.FileWatch().Watched(), script_);
}

TEST_F(ChangedOnDiskTest, ARemovedFileIsToldAndTheTextCountsAsChanged) {
  std::filesystem::remove(script_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !LogViewLines(window_.form).empty(); }, 5000));
  EXPECT_EQ(LogViewLines(window_.form).back(),
            "Warning: '" + script_ +
                "' was removed or renamed by another program; the text view keeps its text, not "
                "saved to any file.");
  EXPECT_TRUE(window_.form.TheSession().TextView.TextModified);
  EXPECT_TRUE(window_.layer.questions.empty());
}

// Two windows on one script: what one saves, the other is asked to reload,
// and a save from the other asks before it writes over it.
TEST_F(ChangedOnDiskTest, TwoWindowsOnOneScriptAskBeforeTheyMeetOverIt) {
  Window second(dir_);
  second.Open(script_);
  second.Type(QStringLiteral("; the second window's note"));
  second.layer.saveAnswers.push_back(script_);
  window_.layer.yesNoAnswers.push_back(false);
  second.form.DumpTEXTdatatoafile1->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.layer.questions.empty(); }, 5000));
  EXPECT_EQ(window_.layer.questions[0].text,
            "'" + script_ + "' was changed by another program. Reload it?");
  EXPECT_TRUE(second.layer.questions.empty()) << "its own save";

  window_.layer.questions.clear();
  window_.layer.saveAnswers.push_back(script_);
  window_.layer.yesNoAnswers.push_back(Reply::kEscape);
  window_.form.DumpTEXTdatatoafile1->trigger();
  ASSERT_EQ(window_.layer.questions.size(), 1u);
  EXPECT_NE(window_.layer.questions[0].text.find("was changed by another program since"),
            std::string::npos);
  EXPECT_EQ(test::ReadFileString(script_), second.View()) << "the second window's save stays";
}

// --- The image's file changed on disk ---------------------------------------

class ImageChangedOnDiskTest : public testing::Test {
 protected:
  ImageChangedOnDiskTest() : rom_(dir_.File("game.nes")) { window_.Forget(); }

  // The cartridge as another program (the companion's insert) leaves it:
  // one byte of the text bank changed.
  static Bytes Others() {
    Bytes bytes = test::RomBytes(0x40010, 3);
    bytes[0x2F07E] ^= 0x5A;
    return bytes;
  }

  // Another program writes `bytes` to the cartridge; waits until `window`
  // has asked about it (or 5 s passed).
  static bool OtherProgramWrites(const std::string& path, const Bytes& bytes, Window& window) {
    test::WriteFileBytes(path, bytes);
    const std::size_t asked = window.layer.questions.size();
    return QTest::qWaitFor([&] { return window.layer.questions.size() > asked; }, 5000);
  }

  const Bytes& Image() const { return window_.form.TheSession().RomImage.Buffers->RomData; }

  TempDir dir_;
  Window window_{dir_};
  std::string rom_;
};

// Yes loads the file anew; No keeps the image, counted as changed, says so
// in the Log, and a save then asks before it writes over the other change.
TEST_F(ImageChangedOnDiskTest, YesReloadsAndNoKeepsTheImageAndTheSaveAsks) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    TempDir dir;
    Window window(dir);
    const std::string rom = dir.File("game.nes");
    window.Forget();
    window.layer.yesNoAnswers.push_back(yes);
    ASSERT_TRUE(OtherProgramWrites(rom, Others(), window));
    EXPECT_EQ(window.layer.questions[0].text,
              "'" + rom + "' was changed by another program. Reload it?");
    EXPECT_EQ(window.layer.questions[0].caption, kChangedOnDiskCaption);
    const RomImage& image = window.form.TheSession().RomImage;
    EXPECT_EQ(image.Buffers->RomData == Others(), yes);
    EXPECT_EQ(image.RomModified, !yes);
    if (yes) {
      EXPECT_EQ(LogViewLines(window.form),
                (Lines{"'" + rom + "' loaded successfully!", kProcessCompleted}));
      continue;
    }
    EXPECT_EQ(LogViewLines(window.form),
              (Lines{"Warning: '" + rom +
                     "' was changed by another program; the ROM data stays as it was, and "
                     "Save ROM file asks before it writes over that change."}));
    QTest::qWait(3 * ImageFileWatch::kSettleMs);
    EXPECT_EQ(window.layer.questions.size(), 1u) << "the same change is not asked about again";
    // The save asks; Cancel keeps the other program's bytes.
    window.layer.yesNoAnswers.push_back(true);
    window.layer.choiceAnswers.push_back(std::optional<std::size_t>(2u));
    window.form.SaveROMfile1->trigger();
    ASSERT_EQ(window.layer.choiceQuestions.size(), 1u);
    EXPECT_NE(window.layer.choiceQuestions[0].text.find("was changed on disk by another program"),
              std::string::npos);
    EXPECT_TRUE(test::ReadFileBytes(rom) == Others());
  }
}

// Unsaved changes of the image are named in the question, and Yes drops
// them without asking about them again.
TEST_F(ImageChangedOnDiskTest, UnsavedChangesAreNamedAndYesDropsThem) {
  const std::string script = dir_.File("script.txt");
  test::WriteFileText(script, std::string(kRegion) + ".TEXT\r\nAB\r\n.ENDT\r\n");
  window_.layer.openManyAnswers.push_back(std::vector<std::string>{script});
  window_.form.InsertTEXTdatatoROM1->trigger();
  ASSERT_TRUE(window_.form.TheSession().RomImage.RomModified);
  window_.Forget();

  window_.layer.yesNoAnswers.push_back(true);
  ASSERT_TRUE(OtherProgramWrites(rom_, Others(), window_));
  ASSERT_EQ(window_.layer.questions.size(), 1u) << "no question about saving the changes";
  EXPECT_EQ(window_.layer.questions[0].text,
            "'" + rom_ +
                "' was changed by another program, and the ROM data holds changes not saved to "
                "it. Reload the file and drop the ROM data's changes?");
  EXPECT_TRUE(Image() == Others());
  EXPECT_FALSE(window_.form.TheSession().RomImage.RomModified);
}

// The window's own save, a file touched, and one written with the bytes it
// held ask nothing; a removed file is told, and the image counts as changed.
TEST_F(ImageChangedOnDiskTest, OwnSavesAndTouchesAskNothingAndARemovalIsTold) {
  window_.form.TheSession().RomImage.RomModified = true;
  window_.layer.yesNoAnswers.push_back(true);
  window_.form.SaveROMfile1->trigger();
  std::filesystem::last_write_time(rom_, std::filesystem::file_time_type::clock::now());
  test::WriteFileBytes(rom_, Image());
  QTest::qWait(3 * ImageFileWatch::kSettleMs);
  ASSERT_EQ(window_.layer.questions.size(), 1u) << "only the save's own question";
  EXPECT_EQ(window_.layer.questions[0].text, "Save data back to the ROM file?");
  EXPECT_EQ(window_.form.ImageWatch().Watched(), rom_);
  EXPECT_FALSE(window_.form.TheSession().RomImage.RomModified);

  window_.Forget();
  std::filesystem::remove(rom_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !LogViewLines(window_.form).empty(); }, 5000));
  EXPECT_EQ(LogViewLines(window_.form).back(),
            "Warning: '" + rom_ +
                "' was removed or renamed by another program; the ROM data stays in memory, not "
                "saved to any file.");
  EXPECT_TRUE(window_.form.TheSession().RomImage.RomModified);
  EXPECT_TRUE(window_.layer.questions.empty());
}

// A project whose output is not written yet: no file stands behind the
// image, so there is nothing to watch; what other programs do in the
// output's folder says nothing, and the image stays as it was. The first
// save writes the output, which is watched from then on.
TEST_F(ImageChangedOnDiskTest, AProjectsOutputNotYetWrittenIsNotWatched) {
  std::filesystem::create_directories(dir_.File("out"));
  const std::string output = dir_.File("out/game-de.nes");
  test::WriteFileText(dir_.File("game.h4project"), "base = game.nes\noutput = out/game-de.nes\n");
  window_.layer.openAnswers.push_back(dir_.File("game.h4project"));
  window_.form.OpenProject1->trigger();
  ASSERT_EQ(window_.form.TheSession().RomImage.RomPath, output);
  EXPECT_EQ(window_.form.ImageWatch().Watched(), "");
  window_.Forget();
  test::WriteFileText(dir_.File("out/notes.txt"), "another program's file\n");
  QTest::qWait(3 * ImageFileWatch::kSettleMs);
  EXPECT_EQ(LogViewLines(window_.form), (std::vector<std::string>{}));
  EXPECT_FALSE(window_.form.TheSession().RomImage.RomModified);
  EXPECT_TRUE(window_.layer.questions.empty());

  window_.layer.yesNoAnswers.push_back(true);
  window_.form.SaveROMfile1->trigger();
  EXPECT_EQ(window_.form.ImageWatch().Watched(), output);
}

// Two windows on one cartridge: what one saves, the other is asked about at
// once, and its own save then asks before it writes over it.
TEST_F(ImageChangedOnDiskTest, TwoWindowsOnOneCartridgeAskBeforeTheyMeetOverIt) {
  Window second(dir_);
  second.Forget();
  const std::string script = dir_.File("script.txt");
  test::WriteFileText(script, std::string(kRegion) + ".TEXT\r\nBA\r\n.ENDT\r\n");
  second.layer.openManyAnswers.push_back(std::vector<std::string>{script});
  second.form.InsertTEXTdatatoROM1->trigger();
  second.layer.yesNoAnswers.push_back(true);
  window_.layer.yesNoAnswers.push_back(false);
  second.form.SaveROMfile1->trigger();
  const Bytes saved = test::ReadFileBytes(rom_);
  ASSERT_TRUE(saved == second.form.TheSession().RomImage.Buffers->RomData);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.layer.questions.empty(); }, 5000));
  EXPECT_EQ(window_.layer.questions[0].text,
            "'" + rom_ + "' was changed by another program. Reload it?");
  QTest::qWait(3 * ImageFileWatch::kSettleMs);
  EXPECT_EQ(second.layer.questions.size(), 1u) << "only its own save's question";

  window_.layer.yesNoAnswers.push_back(true);
  window_.layer.choiceAnswers.push_back(std::nullopt);  // Escape
  window_.form.SaveROMfile1->trigger();
  ASSERT_EQ(window_.layer.choiceQuestions.size(), 1u);
  EXPECT_TRUE(test::ReadFileBytes(rom_) == saved) << "the second window's save stays";
}

}  // namespace
}  // namespace h4
