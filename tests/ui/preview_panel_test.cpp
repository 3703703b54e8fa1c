// The preview beside the text view: the string under the cursor as the demo
// cartridge draws it, following each key press and the cursor, its warnings
// among the room meter's, a click on a page back to its place, and the tile
// view that writes a new profile.

#include "ui/preview_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <functional>
#include <string>

#include "app/project.h"
#include "form_window.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "ui/workbench.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::TempDir;

class PreviewPanelTest : public testing::Test {
 protected:
  PreviewPanelTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  // The demo kit open, its pre-filled script decoded, the demo's profile
  // opened through the View menu.
  void OpenDemo() {
    test::OpenDemoKit(form_, window_, dir_);
    form_.DecodeTextprefilled1->trigger();
    window_.openAnswers.push_back(std::string(H4_EXAMPLES_DIR) + "/demo.h4preview");
    form_.Preview().OpenPreviewProfile1->trigger();
    ASSERT_TRUE(form_.Preview().Profile()) << test::LogViewLines(form_).back();
  }
  // Puts the cursor at the start of the first line that reads `text`.
  int CursorTo(const QString& text) {
    QTextDocument* document = form_.vmText->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      if (block.text() == text) {
        QTextCursor cursor(block);
        form_.vmText->setTextCursor(cursor);
        return block.blockNumber() + 1;
      }
    }
    ADD_FAILURE() << "no line " << text.toStdString();
    return 0;
  }

  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

TEST_F(PreviewPanelTest, WithoutAProfileSaysWhatOneIs) {
  EXPECT_EQ(form_.Preview().Caption().toStdString(),
            "No preview: a profile (.h4preview) says how the game draws its text; open one with "
            "View > Open preview profile.");
  EXPECT_TRUE(form_.Preview().Drawing().pages.empty());
}

// Without a profile the panel is the hint's words alone, in a narrow column
// beside the text with no empty box under them; a profile opened gives it
// room for the pages. At the first start's size and on a large screen.
TEST_F(PreviewPanelTest, WithoutAProfileTheHintTakesOnlyItsOwnRoom) {
  struct Case {
    QSize size;
    double textShare;  // of the row, at least, without a profile
  };
  for (const Case& c : {Case{QSize(434, 476), 0.6}, Case{QSize(800, 560), 0.8}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    TempDir dir;
    FormWindow window;
    TForm1 form(&window);
    window.qt = &form.QtWindow();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(c.size);
    QCoreApplication::processEvents();
    PreviewPanel& panel = form.Preview();
    const auto* caption = panel.findChild<QLabel*>(QStringLiteral("PreviewCaption"));
    const auto* box = panel.findChild<QScrollArea*>();
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(box, nullptr);
    const int row = form.vmText->width() + panel.width();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_FALSE(box->isVisible()) << "no empty box under the words";
    EXPECT_GE(form.vmText->width(), row * c.textShare);
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "all the words";
    const int narrow = panel.width();

    test::OpenDemoKit(form, window, dir);
    window.openAnswers.push_back(std::string(H4_EXAMPLES_DIR) + "/demo.h4preview");
    panel.OpenPreviewProfile1->trigger();
    ASSERT_TRUE(panel.Profile());
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->isVisible());
    EXPECT_GT(panel.width(), narrow);
    EXPECT_GE(panel.width(), row / 3) << "room for the pages";
  }
}

TEST_F(PreviewPanelTest, ShowsTheStringUnderTheCursorAndFollowsEachKey) {
  OpenDemo();
  PreviewPanel& panel = form_.Preview();
  EXPECT_EQ(test::LogViewLines(form_).back(), "Preview profile '" + std::string(H4_EXAMPLES_DIR) +
                                                  "/demo.h4preview' loaded successfully!");
  const int line = CursorTo(QStringLiteral("Buy"));
  EXPECT_EQ(panel.Caption().toStdString(), "_Label_0000B0A1: 1 page");
  ASSERT_EQ(panel.Drawing().pages.size(), 1u);
  EXPECT_EQ(panel.Drawing().pages[0].cells[0], (ScriptPlace{line, 1}));
  EXPECT_EQ(panel.Drawing().pages[0].cells[3], ScriptPlace{}) << "Buy is three tiles";

  // Each key redraws at once, with no pause: a word longer than the box's
  // line is a warning on the preview and a warning mark once measured.
  QTextCursor cursor = form_.vmText->textCursor();
  cursor.movePosition(QTextCursor::EndOfBlock);
  form_.vmText->setTextCursor(cursor);
  const int before = panel.Redraws();
  QTest::keyClicks(form_.vmText, "ingsupercalifragilisticexpialidocious");
  EXPECT_GE(panel.Redraws(), before + 36);
  EXPECT_EQ(panel.Caption().toStdString(), "_Label_0000B0A1: 1 page, 1 warning");
  ASSERT_EQ(panel.Drawing().warnings.size(), 1u);
  EXPECT_EQ(panel.Drawing().warnings[0].kind, FitWarningKind::kWordLongerThanLine);
  form_.TheWorkbench().RecomputeRoom();
  const std::vector<int> warned = form_.TheWorkbench().WarningLines();
  EXPECT_NE(std::find(warned.begin(), warned.end(), line), warned.end());

  // Another string under the cursor: its own pages.
  CursorTo(QStringLiteral("Sell"));
  EXPECT_EQ(panel.Caption().toStdString(), "_Label_0000B0A5: 1 page");
}

// A key press changes the text and moves the cursor, and draws the pages
// once; the cursor moved along its line draws nothing, to another line it
// draws the string there.
TEST_F(PreviewPanelTest, EachKeyDrawsThePagesOnce) {
  OpenDemo();
  CursorTo(QStringLiteral("Buy"));
  struct Case {
    const char* what;
    std::function<void()> act;
    int drawings;
  };
  const Case cases[] = {
      {"a letter typed", [this] { QTest::keyClick(form_.vmText, Qt::Key_S); }, 1},
      {"a letter deleted", [this] { QTest::keyClick(form_.vmText, Qt::Key_Backspace); }, 1},
      {"along the line", [this] { QTest::keyClick(form_.vmText, Qt::Key_Right); }, 0},
      {"to the next line", [this] { QTest::keyClick(form_.vmText, Qt::Key_Down); }, 1},
      {"to another string", [this] { CursorTo(QStringLiteral("Sell")); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = form_.Preview().Redraws();
    c.act();
    EXPECT_EQ(form_.Preview().Redraws(), before + c.drawings);
  }
  EXPECT_EQ(form_.Preview().Caption().toStdString(), "_Label_0000B0A5: 1 page");
}

TEST_F(PreviewPanelTest, AClickOnAPageGoesToItsPlace) {
  OpenDemo();
  const int line = CursorTo(QStringLiteral("You have [Gold] gold pieces."));
  PreviewPanel& panel = form_.Preview();
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  // "You have [Gold] gold " fills the first line; "pieces." is the second.
  PreviewPages* pages = panel.Pages();
  const QPoint second =
      pages->PageOrigin(0) + QPoint(2 * 8 * pages->Scale() + 3, 8 * pages->Scale() + 3);
  QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, second);
  const QTextCursor cursor = form_.vmText->textCursor();
  EXPECT_EQ(cursor.blockNumber() + 1, line);
  EXPECT_EQ(cursor.positionInBlock(), 23) << "the 'e' of pieces";
}

TEST_F(PreviewPanelTest, HiddenFromTheViewMenu) {
  OpenDemo();
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  EXPECT_TRUE(form_.Preview().isVisible());
  form_.Preview().ShowPreview1->trigger();
  EXPECT_FALSE(form_.Preview().isVisible());
  form_.Preview().ShowPreview1->trigger();
  EXPECT_TRUE(form_.Preview().isVisible());
}

TEST_F(PreviewPanelTest, ProfileErrorsAreLoggedAndTheOldProfileStays) {
  OpenDemo();
  test::WriteFileText(dir_.File("bad.h4preview"), "font-offset = 0x10\nlines = 0\n");
  EXPECT_FALSE(form_.Preview().OpenProfile(dir_.File("bad.h4preview")));
  const std::vector<std::string> log = test::LogViewLines(form_);
  ASSERT_GE(log.size(), 3u);
  const std::string bad = "Error: " + dir_.File("bad.h4preview");
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{bad + ":2: lines: 0 is not between 1 and 64",
                                      bad + ": no columns", bad + ": no lines"}));
  EXPECT_EQ(form_.Preview().ProfilePath(), std::string(H4_EXAMPLES_DIR) + "/demo.h4preview");
}

TEST_F(PreviewPanelTest, AProjectThatNamesAProfileOpensIt) {
  test::OpenDemoKit(form_, window_, dir_);
  std::filesystem::copy_file(std::string(H4_EXAMPLES_DIR) + "/demo.h4preview",
                             dir_.File("game.h4preview"));
  test::WriteFileText(dir_.File("game.h4project"),
                      "base = demo.nes\noutput = out.nes\ntable = " + std::string(H4_EXAMPLES_DIR) +
                          "/demo.tbl\nprofile = game.h4preview\n");
  form_.TheSession().Run(
      [&] { EXPECT_EQ(OpenProject(form_.TheSession(), window_, dir_.File("game.h4project")), 0); });
  EXPECT_EQ(form_.Preview().ProfilePath(), dir_.File("game.h4preview"));
  ASSERT_TRUE(form_.Preview().Profile());
  EXPECT_EQ(form_.Preview().Profile()->fontOffset, 0x3F010);
}

TEST_F(PreviewPanelTest, TheTileViewFindsTheFontAndWritesAProfile) {
  test::OpenDemoKit(form_, window_, dir_);
  TileViewDialog view(form_.Preview(), form_.TheSession(), window_, &form_);
  EXPECT_EQ(view.OffsetText().toStdString(), "File offset 0x00010, 2 bits a pixel, 16 tiles a row");
  view.MoveBy(0x3F000);
  view.SetBits(1);
  EXPECT_EQ(view.OffsetText().toStdString(), "File offset 0x3F010, 1 bit a pixel, 16 tiles a row");
  ASSERT_TRUE(view.WriteProfile(dir_.File("new.h4preview")));
  ASSERT_TRUE(form_.Preview().OpenProfile(dir_.File("new.h4preview")));
  EXPECT_EQ(form_.Preview().Profile()->fontOffset, 0x3F010);
  EXPECT_EQ(form_.Preview().Profile()->fontBits, 1);
  EXPECT_EQ(form_.Preview().Profile()->columns, 26);
}

}  // namespace
}  // namespace h4
