/*
 * Drives a real main window through its menu items, keys and close routes, while a scripted window
 * layer answers the dialogs and questions and records them. The two point at each other: commands
 * call the script, and the script passes Log lines, view text and the close request on to the
 * form's Qt layer, so the widgets can be checked as well as the records. A test queues its answers
 * before it triggers a command, then compares the records, the views and the files on disk. Real
 * modal boxes block the trigger call, so their handler is queued beforehand too. Table-driven
 * suites reuse the same fixture, with one row for each item, key or way of closing.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/file_system.h"
#include "common/program.h"
#include "form_window.h"
#include "modal_driver.h"
#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "ui/About.h"
#include "ui/fonts.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::ModalDriver;
using test::ReadFileBytes;
using test::RomBytes;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

// A real TForm1 whose commands talk to a scripted window.
class MainWindowTest : public testing::Test {
 protected:
  // The form takes the scripted window when it is built, but that window's Qt layer belongs to the
  // form, so the link back can be made only afterwards. Lines logged before that point would be
  // recorded and not shown. The fixture's own about box is handed over so that a test can tell it
  // apart and press its button.
  MainWindowTest() : form_(&window_) {
    window_.qt = &form_.QtWindow();
    form_.SetAboutBox(&about_);
  }

  // Loads a cartridge file through the menu; returns its path.
  std::string LoadRom(const std::vector<std::uint8_t>& bytes = RomBytes(0x400, 3)) {
    // The answer is queued before the trigger because the command asks for its file while it runs.
    // The file keeps the name game.nes in the test's own folder, which later Log lines are
    // compared with.
    const std::string path = dir_.File("game.nes");
    WriteFileBytes(path, bytes);
    window_.openAnswers.push_back(path);
    form_.OpenROMfile1->trigger();
    // An EXPECT and not an ASSERT: a fatal assertion returns without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
    return path;
  }

  // Drops what the setup steps left behind, so that a test's counts and Log lines start from
  // nothing. Log lines are held twice, in the script's record and in the form's view, and both are
  // emptied. Answers still queued are kept.
  void ForgetRecords() {
    window_.dialogs.clear();
    window_.questions.clear();
    window_.log.Clear();
    form_.Log->clear();
  }

  // The order matters: members are destroyed in reverse, so the form goes first, while the about
  // box and the scripted window it points to still exist, and the folder with the files goes last.
  TempDir dir_;
  FormWindow window_;
  TAboutBox about_;
  TForm1 form_;
};

// The state before any command: empty views, no image, no table, no pointer list, and the Log's
// menu item ticked to match the visible Log. isHidden is used for the Log because isVisible would
// be false for any child of a window not yet shown.
TEST_F(MainWindowTest, StartsWithEmptyViewsTheLogShownAndItsPlace) {
  EXPECT_EQ(form_.objectName(), "Form1");
  EXPECT_EQ(form_.windowTitle().toStdString(), kProgramTitle);
  EXPECT_TRUE(form_.vmText->toPlainText().isEmpty());
  EXPECT_TRUE(form_.Log->toPlainText().isEmpty());
  EXPECT_TRUE(form_.ViewLog1->isCheckable());
  EXPECT_TRUE(form_.ViewLog1->isChecked());
  EXPECT_FALSE(form_.Log->isHidden());
  EXPECT_EQ(form_.StartDir, std::filesystem::current_path().string());
  EXPECT_FALSE(form_.TheSession().PtrListOffset.has_value());
  EXPECT_FALSE(IsRomLoaded(form_.TheSession().RomImage));
  EXPECT_TRUE(form_.TheSession().CharTable.TablePath.empty());

  // Place and size are read from the frame once the window is exposed, since before that the
  // platform has not settled the frame.
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  EXPECT_EQ(form_.frameGeometry().topLeft(), QPoint(48, 55));
  EXPECT_EQ(form_.frameGeometry().size(), QSize(434, 476));
  EXPECT_TRUE(form_.windowIcon().availableSizes().contains(QSize(32, 32)));
  EXPECT_LT(form_.minimumSize().width(), 434) << "the window is sizeable";
  // QWIDGETSIZE_MAX is Qt's default maximum, so this equality means that no upper limit was set on
  // the window.
  EXPECT_EQ(form_.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(MainWindowTest, StartDirIsTheCurrentFolderWhateverItsLength) {
  // Grows the path a folder at a time until it has 700 characters or more. A part is 27 characters
  // plus the length so far in digits, about 30 in all, so each name stays far below the usual
  // limit of 255 while the whole path becomes long.
  std::string deep = dir_.path();
  while (deep.size() < 700) deep += "/a-rather-long-folder-name-" + std::to_string(deep.size());
  std::filesystem::create_directories(deep);
  // The form reads the current folder when it is built, so the change has to come before the form
  // below; the fixture's own form has already taken its folder.
  test::CurrentDir here(deep);
  FormWindow window;
  TForm1 form(&window);
  // Compared in canonical form because the system reports the current folder with links resolved,
  // and the temporary folder may be reached through one.
  EXPECT_EQ(form.StartDir, std::filesystem::canonical(deep).string());
  EXPECT_GT(form.StartDir.size(), 700u);
}

TEST_F(MainWindowTest, ViewsAreSetUpAsTheWindowNeedsThem) {
  QPlainTextEdit* text = form_.vmText;
  EXPECT_EQ(text->objectName(), "vmText");
  EXPECT_FALSE(text->isReadOnly());
  EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(QFontInfo(text->font()).fixedPitch()) << text->font().family().toStdString();
  EXPECT_EQ(text->font().pointSize(), 9);

  QPlainTextEdit* log = form_.Log;
  EXPECT_EQ(log->objectName(), "Log");
  EXPECT_TRUE(log->isReadOnly());
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The Log's background is that of a button face, which sets the read-only view apart from the
  // editable text.
  EXPECT_EQ(log->palette().color(QPalette::Base), log->palette().color(QPalette::Button));
  EXPECT_EQ(log->font(), WindowFont());

  // Focus is given only in an active window, so the test waits for activation before it asks which
  // widget has it.
  form_.show();
  form_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  EXPECT_EQ(QApplication::focusWidget(), text) << "the text view is first in the tab order";
  QWidget* next = text->nextInFocusChain();
  // The focus chain also holds widgets that are hidden or that Tab passes over, so these are
  // skipped. Coming back to the text view ends the walk, which keeps it finite when nothing else
  // takes Tab; the comparison with the Log then fails.
  while (next != text && !(next->isVisible() && (next->focusPolicy() & Qt::TabFocus))) {
    next = next->nextInFocusChain();
  }
  EXPECT_EQ(next, log) << "the Log is second";
  // The Log lies below the text, across the whole width, at the bottom;
  // the text view takes the rest of the window, and only it grows with it.
  const QWidget* client = form_.centralWidget();
  const QWidget* preview = form_.findChild<QWidget*>("PreviewPanel");
  ASSERT_NE(preview, nullptr);
  // Run before and after the resize, so the same layout rules are checked at two sizes. QRect's
  // bottom is the last row inside: a text view 300 high at top 0 has bottom 299, so the Log has to
  // start at 300, and the last row of the client area is its height less 1.
  const auto placed = [&] {
    EXPECT_EQ(text->geometry().top(), 0);
    EXPECT_EQ(log->geometry().top(), text->geometry().bottom() + 1) << "the Log follows the text";
    EXPECT_EQ(log->geometry().bottom(), client->height() - 1) << "the Log sits at the bottom";
    EXPECT_EQ(log->width(), client->width());
    // The text view has the left of the row above the Log, the preview
    // panel the rest of it.
    EXPECT_EQ(text->mapTo(client, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_GT(text->width(), client->width() / 2);
    // The point at x = width lies one past the panel's last column, so mapping it to the client's
    // width means the panel ends flush with the right edge.
    EXPECT_EQ(preview->mapTo(client, QPoint(preview->width(), 0)).x(), client->width());
    EXPECT_GT(preview->mapTo(client, QPoint(0, 0)).x(), text->width() - 1);
  };
  placed();
  const int logHeight = log->height();
  EXPECT_GT(logHeight, 0);
  EXPECT_LT(logHeight, text->height());
  const int clientHeight = client->height();
  form_.resize(form_.width() + 100, form_.height() + 120);
  // The new size may reach the layout through later events, so the check is retried while events
  // run; measuring at once could still see the old geometry.
  QTRY_VERIFY(client->height() > clientHeight);
  placed();
  EXPECT_EQ(log->height(), logHeight) << "the text view grows, not the Log";

  // Typing into the Log changes nothing: it is read-only.
  window_.qt->AppendLog("a line");
  log->setFocus();
  QTest::keyClicks(log, "typed");
  QTest::keyClick(log, Qt::Key_Backspace);
  EXPECT_EQ(log->toPlainText(), QStringLiteral("a line"));
}

// The menus as the user sees them: each menu's captions in order ("-" for
// a separator line), and the key of each item.
struct MenuShown {
  // Title and captions keep the ampersand that marks the access key, so a moved access key fails
  // the test as a changed word does.
  const char* title;
  Lines captions;
};

// The expected menu bar, compared by position: a menu or item added, removed or moved in the
// window needs the same change here. A submenu such as the recent files stands here by its own
// caption, without its items.
const MenuShown kMenus[] = {
    {"&File",
     {"&Open ROM file",
      "Open &TABLE file",
      "Open TE&XT file",
      "Recent &files",
      "Reopen &last files",
      "-",
      "&Save ROM file",
      "Save ROM file &as...",
      "-",
      "Export &IPS patch...",
      "Export &BPS patch...",
      "Appl&y patch...",
      "&New project...",
      "Open pro&ject...",
      "Recent p&rojects",
      "Export s&trings...",
      "Import strin&gs...",
      "Co&mpare with image...",
      "-",
      "E&xit program"}},
    {"&Project",
     {"D&ecode Text", "Decode Text, &pre-filled", "-", "Save TEXT &DATA to a file",
      "&Insert TEXT data to ROM", "Insert the &view's text", "Strings not yet &translated",
      "&Strings list", "-", "&Run in emulator", "Set e&mulator..."}},
    {"&Search", {"&Find...", "Find &next", "&Replace...", "&Go to line..."}},
    {"&View",
     {"&Word wrap", "-", "Zoom &in", "Zoom &out", "&Reset zoom", "-", "Show &preview",
      "Open preview pro&file...", "&Tile view..."}},
    {"&Miscellaneous", {"&Clear Log", "&View data Log", "-", "Text &encoding"}},
    {"&Help", {"&Image information...", "About..."}},
};

// The items that have a key, looked up by caption. The captions have to be unique across the
// menus, because the test collects them in a single map. An item left out of this table is
// expected to have no key.
const std::pair<const char*, QKeySequence> kKeys[] = {
    {"&Open ROM file", QKeySequence(Qt::CTRL | Qt::Key_O)},
    {"Open &TABLE file", QKeySequence(Qt::CTRL | Qt::Key_T)},
    {"Open TE&XT file", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
    {"Reopen &last files", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
    {"&Save ROM file", QKeySequence(Qt::CTRL | Qt::Key_S)},
    {"Save ROM file &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
    {"E&xit program", QKeySequence(Qt::ALT | Qt::Key_X)},
    {"D&ecode Text", QKeySequence(Qt::CTRL | Qt::Key_E)},
    {"Decode Text, &pre-filled", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
    {"Save TEXT &DATA to a file", QKeySequence(Qt::CTRL | Qt::Key_D)},
    {"&Insert TEXT data to ROM", QKeySequence(Qt::CTRL | Qt::Key_I)},
    {"Insert the &view's text", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
    {"Strings not yet &translated", QKeySequence(Qt::CTRL | Qt::Key_U)},
    {"&Strings list", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
    {"&Run in emulator", QKeySequence(Qt::Key_F5)},
    {"&Find...", QKeySequence(Qt::CTRL | Qt::Key_F)},
    {"Find &next", QKeySequence(Qt::Key_F3)},
    {"&Replace...", QKeySequence(Qt::CTRL | Qt::Key_H)},
    {"&Go to line...", QKeySequence(Qt::CTRL | Qt::Key_G)},
    {"Zoom &in", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
    {"Zoom &out", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
    {"&Reset zoom", QKeySequence(Qt::CTRL | Qt::Key_0)},
    {"Show &preview", QKeySequence(Qt::Key_F6)},
    {"&Clear Log", QKeySequence(Qt::CTRL | Qt::Key_C)},
    {"&View data Log", QKeySequence(Qt::CTRL | Qt::Key_V)},
};

// A submenu counts as one item here, since its own action is in the list; its contents need a call
// of their own.
Lines CaptionsOf(const QMenu& menu) {
  Lines captions;
  for (const QAction* item : menu.actions()) {
    captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  }
  return captions;
}

TEST_F(MainWindowTest, MenusShowTheirItemsInOrderWithTheirKeys) {
  QMenuBar* bar = form_.menuBar();
  // Fatal on purpose: the loop below indexes the bar's actions by the rows of the table and would
  // run past the end if the bar held fewer menus.
  ASSERT_EQ(bar->actions().size(), static_cast<qsizetype>(std::size(kMenus)));
  std::map<std::string, QKeySequence> keys;
  for (std::size_t i = 0; i < std::size(kMenus); ++i) {
    QMenu* menu = bar->actions()[static_cast<qsizetype>(i)]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), kMenus[i].title);
    EXPECT_EQ(CaptionsOf(*menu), kMenus[i].captions) << kMenus[i].title;
    for (const QAction* item : menu->actions()) {
      if (!item->isSeparator()) keys[item->text().toStdString()] = item->shortcut();
    }
  }
  // The encoding submenu is checked separately because the loop above looks one level deep.
  const QMenu* encodings = form_.TextEncoding1;
  EXPECT_EQ(CaptionsOf(*encodings), (Lines{"&One byte per character (Latin-1)", "&UTF-8"}));
  for (const auto& [caption, key] : kKeys) {
    ASSERT_TRUE(keys.contains(caption)) << caption;
    EXPECT_EQ(keys[caption], key) << caption;
    // Matched items are taken out, so what is left is exactly the items without a row, and the
    // last loop requires these to have an empty shortcut. A key added to the window without a row
    // is found this way.
    keys.erase(caption);
  }
  for (const auto& [caption, key] : keys) {
    EXPECT_TRUE(key.isEmpty()) << caption << " has a key no row names";
  }
}

// One menu item triggered with nothing loaded: the dialogs it may open, by title and in order, and
// the lines it leaves in the Log. Empty lists mean that it has to open or log nothing.
struct CommandRow {
  const char* name;
  const char* item;
  Lines dialogTitles;
  Lines logLines;
};

void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MenuCommandTest : public MainWindowTest, public testing::WithParamInterface<CommandRow> {};

TEST_P(MenuCommandTest, ItemFoundByItsNameRunsItsCommand) {
  const CommandRow& row = GetParam();
  // A single cancel for the items that ask for a file to open. Items that stop earlier with an
  // error leave it unused, which does no harm as the queue ends with the test.
  window_.openAnswers.push_back(std::nullopt);
  // The object name is what is under test here: the item is searched for by its string and not
  // reached through the form's member.
  QAction* item = form_.findChild<QAction*>(row.item);
  ASSERT_NE(item, nullptr);
  item->trigger();

  Lines titles;
  for (const auto& dialog : window_.dialogs) {
    titles.push_back(dialog.setup.title);
    EXPECT_EQ(dialog.setup.initialDir, form_.StartDir);
  }
  EXPECT_EQ(titles, row.dialogTitles);
  EXPECT_EQ(LogViewLines(form_), row.logLines);
}

// The rows show which check comes first. A command that needs an image logs its error with no
// dialog at all, while the open commands ask straight away. Cancelling differs too: the table
// dialog leaves an error line, the image, text and project dialogs leave none.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuCommandTest,
    testing::Values(
        CommandRow{"OpenRomFile", "OpenROMfile1", {"Open the 'HALCYRA 4' NES file."}, {}},
        CommandRow{"OpenTableFile",
                   "OpenTABLEfile1",
                   {"Select a 'TABLE' file to use."},
                   {"Error: No TABLE file loaded!"}},
        CommandRow{"SaveRomFile", "SaveROMfile1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"SaveTextData", "DumpTEXTdatatoafile1", {}, {"Error: ROM file not loaded."}},
        CommandRow{"DecodeText", "DecodeText1", {}, {"Error: ROM file not loaded."}},
        CommandRow{
            "DecodeTextPreFilled", "DecodeTextprefilled1", {}, {"Error: ROM file not loaded."}},
        CommandRow{"OpenTextFile", "OpenTEXTfile1", {"Select a TEXT file to edit."}, {}},
        CommandRow{"InsertText", "InsertTEXTdatatoROM1", {}, {"Error: ROM file not loaded."}},
        CommandRow{
            "InsertTheViewsText", "InserttheviewsText1", {}, {"Error: ROM file not loaded."}},
        CommandRow{"SaveRomFileAs", "SaveROMfileas1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"ExportIpsPatch", "ExportIPSpatch1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"ExportBpsPatch", "ExportBPSpatch1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"ApplyPatch", "ApplyPatch1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"NewProject", "NewProject1", {}, {"Error: No ROM file loaded!"}},
        CommandRow{"OpenProject", "OpenProject1", {"Open a translation project."}, {}},
        CommandRow{"ImageInformation", "ImageInformation1", {}, {"Error: No ROM file loaded!"}}),
    test::CaseName());

// Save ROM file without an image adds exactly one error line, which makes it a handy source of Log
// lines. The run after the clearing shows that the Log still takes new ones and that the old ones
// do not come back.
TEST_F(MainWindowTest, ClearLogEmptiesTheLogOnly) {
  form_.vmText->setPlainText("script");
  form_.SaveROMfile1->trigger();
  form_.SaveROMfile1->trigger();
  ASSERT_EQ(LogViewLines(form_).size(), 2u);
  form_.ClearLog1->trigger();
  EXPECT_TRUE(form_.Log->toPlainText().isEmpty());
  EXPECT_EQ(form_.vmText->toPlainText(), "script");
  form_.SaveROMfile1->trigger();
  EXPECT_EQ(LogViewLines(form_), (Lines{"Error: No ROM file loaded!"}));
}

TEST_F(MainWindowTest, LinesAppendedWhileTheLogIsHiddenAreAllThereWhenShown) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  const int clientHeight = form_.centralWidget()->height();

  form_.ViewLog1->trigger();
  EXPECT_FALSE(form_.ViewLog1->isChecked());
  EXPECT_FALSE(form_.Log->isVisible());
  // Hiding a widget only asks for a new layout; the events have to run before the text view has
  // its new height.
  QApplication::processEvents();
  EXPECT_EQ(form_.vmText->height(), clientHeight) << "the text view takes the Log's room";

  // Two different messages in the order A, B, A, so that a lost, merged or reordered line would
  // show in the comparison below.
  form_.SaveROMfile1->trigger();
  form_.DumpTEXTdatatoafile1->trigger();
  form_.SaveROMfile1->trigger();

  form_.ViewLog1->trigger();
  EXPECT_TRUE(form_.ViewLog1->isChecked());
  EXPECT_TRUE(form_.Log->isVisible());
  QApplication::processEvents();
  // The shown Log takes 89 pixels from the text view: with a client area 400 high, the text view
  // goes from 400 back to 311.
  EXPECT_EQ(form_.vmText->height(), clientHeight - 89);
  EXPECT_EQ(LogViewLines(form_), (Lines{"Error: No ROM file loaded!", "Error: ROM file not loaded.",
                                        "Error: No ROM file loaded!"}));
}

TEST_F(MainWindowTest, AboutShowsTheAboutBoxModallyUntilOk) {
  // The trigger below does not return until the box is closed, because a modal dialog runs its own
  // event loop. The click is therefore queued first and carried out by the driver from within that
  // loop.
  ModalDriver driver;
  bool shownModal = false;
  driver.Then([&](QWidget* dialog) {
    shownModal = dialog == &about_ && about_.isModal();
    QTest::mouseClick(about_.OKButton, Qt::LeftButton);
  });
  form_.About1->trigger();
  EXPECT_EQ(driver.Answered(), 1);
  EXPECT_TRUE(shownModal);
  EXPECT_FALSE(about_.isVisible());
  EXPECT_EQ(about_.result(), QDialog::Accepted);

  // Shown again at each request.
  driver.Then([&](QWidget*) { QTest::keyClick(&about_, Qt::Key_Return); });
  form_.About1->trigger();
  EXPECT_EQ(driver.Answered(), 2);
  EXPECT_EQ(about_.result(), QDialog::Accepted);
}

// Each menu key pressed while the text view has the focus runs its item, and
// only it. Ctrl+C and Ctrl+V belong to the menu, not to the text view.
struct KeyRow {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // The object name of the item that has to run, not its caption.
  const char* item;
};

void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

class ShortcutTest : public MainWindowTest, public testing::WithParamInterface<KeyRow> {};

TEST_P(ShortcutTest, MenuKeyWithTheTextViewFocusedRunsItsItem) {
  const KeyRow& row = GetParam();
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  // Cancels for both kinds of open dialog, so that a key whose command asks for files gets an
  // answer and loads nothing.
  window_.openAnswers.push_back(std::nullopt);
  window_.openManyAnswers.push_back(std::nullopt);

  // Every item of every menu, as the menu bar holds them.
  std::vector<QAction*> items;
  std::vector<QMenu*> menus;
  for (QAction* top : form_.menuBar()->actions()) menus.push_back(top->menu());
  // Walks the menus with a stack. A submenu is pushed and its own action left out, so that only
  // items a user can run are collected. The order in which they come out does not matter, as the
  // spies are made in the same order.
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* item : menu->actions()) {
      if (item->menu() != nullptr) {
        menus.push_back(item->menu());
      } else if (!item->isSeparator()) {
        items.push_back(item);
      }
    }
  }
  // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers. They
  // are all connected before the key is pressed, or its signal would be missed.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (QAction* item : items) {
    spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
  }
  QTest::keyClick(form_.vmText, row.key, row.modifiers);

  for (std::size_t i = 0; i < items.size(); ++i) {
    // Every item is counted, not just the expected one: a key that also ran a second item, or ran
    // its own twice, fails here.
    const bool expected = items[i]->objectName().toStdString() == row.item;
    EXPECT_EQ(spies[i]->count(), expected ? 1 : 0) << items[i]->text().toStdString();
  }
  // With a misspelt name in the row and a key that ran nothing, all the counts above would be 0 as
  // expected; this check fails in that case.
  EXPECT_NE(form_.findChild<QAction*>(row.item), nullptr) << row.item;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutTest,
    testing::Values(KeyRow{"CtrlO", Qt::Key_O, Qt::ControlModifier, "OpenROMfile1"},
                    KeyRow{"CtrlT", Qt::Key_T, Qt::ControlModifier, "OpenTABLEfile1"},
                    KeyRow{"CtrlS", Qt::Key_S, Qt::ControlModifier, "SaveROMfile1"},
                    KeyRow{"AltX", Qt::Key_X, Qt::AltModifier, "Exitprogram1"},
                    KeyRow{"CtrlE", Qt::Key_E, Qt::ControlModifier, "DecodeText1"},
                    KeyRow{"CtrlShiftE", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier,
                           "DecodeTextprefilled1"},
                    KeyRow{"CtrlShiftO", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier,
                           "OpenTEXTfile1"},
                    KeyRow{"CtrlD", Qt::Key_D, Qt::ControlModifier, "DumpTEXTdatatoafile1"},
                    KeyRow{"CtrlI", Qt::Key_I, Qt::ControlModifier, "InsertTEXTdatatoROM1"},
                    KeyRow{"CtrlC", Qt::Key_C, Qt::ControlModifier, "ClearLog1"},
                    KeyRow{"CtrlV", Qt::Key_V, Qt::ControlModifier, "ViewLog1"}),
    test::CaseName());

// All the text is selected, so a copy would put "typed script" on the clipboard and a paste would
// replace the whole text. Either one would be seen in the comparisons below.
TEST_F(MainWindowTest, CtrlCAndCtrlVNeitherCopyNorPasteInTheTextView) {
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  QApplication::clipboard()->setText("on the clipboard");
  form_.vmText->setPlainText("typed script");
  form_.vmText->selectAll();
  // Puts a line in the Log, so that the clearing by Ctrl+C has something to remove.
  form_.SaveROMfile1->trigger();
  ASSERT_FALSE(form_.Log->toPlainText().isEmpty());

  QTest::keyClick(form_.vmText, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(form_.Log->toPlainText().isEmpty()) << "Ctrl+C clears the Log";
  EXPECT_EQ(QApplication::clipboard()->text(), "on the clipboard") << "and copies nothing";

  QTest::keyClick(form_.vmText, Qt::Key_V, Qt::ControlModifier);
  EXPECT_FALSE(form_.Log->isVisible()) << "Ctrl+V hides the Log";
  EXPECT_EQ(form_.vmText->toPlainText(), "typed script") << "and pastes nothing";
  QTest::keyClick(form_.vmText, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(form_.Log->isVisible());
  EXPECT_EQ(form_.vmText->toPlainText(), "typed script");
}

// Every way of closing the window passes through the same close query, once.
struct CloseRoute {
  const char* name;
  // A plain function pointer, which a lambda converts to as long as it captures nothing; the form
  // is passed in because the rows exist before any fixture does.
  void (*close)(TForm1& form);
};

void PrintTo(const CloseRoute& row, std::ostream* out) { *out << row.name; }

class CloseRouteTest : public MainWindowTest, public testing::WithParamInterface<CloseRoute> {};

TEST_P(CloseRouteTest, AsksOnceAboutUnsavedChangesAndCloses) {
  const std::vector<std::uint8_t> onDisk = RomBytes(0x400, 3);
  const std::string path = LoadRom(onDisk);
  // Flipping all the bits is sure to change the byte, for example 0x12 to 0xED, so the image in
  // memory differs from the file and an unwanted save would show. The flag is set by hand because
  // no command made this change.
  form_.TheSession().RomImage.Buffers->RomData[5] ^= 0xFF;
  form_.TheSession().RomImage.RomModified = true;
  ASSERT_TRUE(test::ShowWithTextViewFocused(form_));
  ForgetRecords();

  // One No is queued, and the number of recorded questions is checked below, so a route that asked
  // a second time would be found.
  window_.yesNoAnswers.push_back(false);
  GetParam().close(form_);
  // Some routes go through the window system's events, so these are run before the result is
  // looked at.
  QApplication::processEvents();

  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, "ROM data modified. Save data back to the ROM file?");
  EXPECT_EQ(window_.questions[0].caption, "Save modified ROM data...");
  EXPECT_FALSE(form_.isVisible());
  EXPECT_FALSE(form_.TheSession().RomImage.Buffers.has_value())
      << "the image's buffers are released";
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(path), onDisk));
}

// The routes enter at different levels: the menu item, its key, the native window as its close
// button does, and the application as a whole. The native window exists only once the form has
// been shown, which the test does before it calls the route.
INSTANTIATE_TEST_SUITE_P(
    Routes, CloseRouteTest,
    testing::Values(CloseRoute{"ExitProgram", [](TForm1& form) { form.Exitprogram1->trigger(); }},
                    CloseRoute{"AltX",
                               [](TForm1& form) {
                                 QTest::keyClick(form.vmText, Qt::Key_X, Qt::AltModifier);
                               }},
                    CloseRoute{"CloseButton", [](TForm1& form) { form.windowHandle()->close(); }},
                    CloseRoute{"SystemRequest", [](TForm1&) { QApplication::closeAllWindows(); }}),
    test::CaseName());

struct ClosePath {
  const char* name;
  bool modified;
  std::optional<bool> answer;  // nullopt: no question
  // Set only together with a Yes, as no other answer leads to a save.
  bool saveFails;
};

void PrintTo(const ClosePath& row, std::ostream* out) { *out << row.name; }

class ClosePathTest : public MainWindowTest, public testing::WithParamInterface<ClosePath> {};

TEST_P(ClosePathTest, CloseQueryAnswersAndTheWindowClosesUnlessTheSaveFails) {
  const ClosePath& c = GetParam();
  const std::vector<std::uint8_t> onDisk = RomBytes(0x400, 3);
  const std::string path = LoadRom(onDisk);
  // The byte is changed in every case, also where the flag stays false. The Unchanged row thus
  // shows that the question depends on the flag and not on a comparison of the image with its
  // file.
  form_.TheSession().RomImage.Buffers->RomData[0] = 0xAB;
  form_.TheSession().RomImage.RomModified = c.modified;
  // The folder "gone" does not exist, so opening the target fails with "No such file or
  // directory". The real file keeps its old bytes and can still be compared at the end.
  if (c.saveFails) form_.TheSession().RomImage.RomPath = dir_.File("gone/game.nes");
  form_.show();
  ForgetRecords();

  if (c.answer) window_.yesNoAnswers.push_back(*c.answer);
  // QWidget's close returns whether the window was closed, so a refusal is seen in the return
  // value as well as in the visibility below.
  EXPECT_EQ(form_.close(), !c.saveFails) << "only a failed save refuses the close";

  EXPECT_EQ(window_.questions.size(), c.answer ? 1u : 0u);
  EXPECT_EQ(form_.isVisible(), c.saveFails);
  EXPECT_EQ(form_.TheSession().RomImage.Buffers.has_value(), c.saveFails)
      << "a refused close keeps the image";
  // The flag is cleared by a successful save alone. With Yes it is true && !(true && true), so
  // false; with No, true && !(false && true), so still true; with a failed save, true && !(true &&
  // false), so true again.
  EXPECT_EQ(form_.TheSession().RomImage.RomModified,
            c.modified && !(c.answer.value_or(false) && !c.saveFails));
  std::vector<std::uint8_t> saved = onDisk;
  saved[0] = 0xAB;
  const bool expectSaved = c.answer.value_or(false) && !c.saveFails;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(path), expectSaved ? saved : onDisk));
  // Stays empty for the Unchanged and No rows: a close without a save has to leave the Log
  // untouched.
  Lines expectedLog;
  if (expectSaved)
    expectedLog = {"ROM data was saved to 'game.nes'.", NowHoldsTranslationLine(path)};
  if (c.saveFails)
    expectedLog = {"Error: Could not open ROM '" + dir_.File("gone/game.nes") + "'.",
                   "       No such file or directory."};
  EXPECT_EQ(LogViewLines(form_), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Paths, ClosePathTest,
                         testing::Values(ClosePath{"Unchanged", false, std::nullopt, false},
                                         ClosePath{"No", true, false, false},
                                         ClosePath{"Yes", true, true, false},
                                         ClosePath{"YesButTheSaveFails", true, true, true}),
                         test::CaseName());

// The missing image is noticed before the user is asked for a name, so no answer is queued and no
// dialog may be recorded.
TEST_F(MainWindowTest, SaveTextDataWithoutAnImageAsksNothingEvenWithText) {
  form_.vmText->setPlainText("; a script typed by hand");
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(LogViewLines(form_), (Lines{"Error: ROM file not loaded."}));
  EXPECT_TRUE(window_.dialogs.empty());
}

TEST_F(MainWindowTest, SaveTextDataOfAnEmptyViewCreatesAnEmptyFile) {
  // An image has to be loaded first, as the command refuses to save text without one, whatever the
  // view holds.
  LoadRom();
  ForgetRecords();
  const std::string path = dir_.File("empty.txt");
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(LogViewLines(form_), (Lines{"Success: TEXT data saved to '" + path + "'."}));
}

// Ctrl+D onto the open cartridge or the open table writes nothing: the
// text stays unsaved, so closing still asks about it.
TEST_F(MainWindowTest, SaveTextDataRefusesTheOpenImageAndTable) {
  const std::vector<std::uint8_t> image = RomBytes(0x400, 3);
  const std::string rom = LoadRom(image);
  const std::string table = dir_.File("game.tbl");
  WriteFileBytes(table, {'4', '1', '=', 'A', '\n'});
  window_.openAnswers.push_back(table);
  form_.OpenTABLEfile1->trigger();
  ASSERT_EQ(form_.TheSession().CharTable.TablePath, table);
  // Inserted as an edit, so that the text counts as unsaved; the check of the modified flag at the
  // end relies on that.
  form_.vmText->insertPlainText(".TEXT\nA\n.ENDT\n");
  ForgetRecords();

  // One answer and one run for each target. The order of the targets is also the order of the Log
  // lines expected below.
  for (const std::string& target : {rom, table}) {
    window_.saveAnswers.push_back(target);
    form_.DumpTEXTdatatoafile1->trigger();
  }
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"Error: '" + rom + "' is the ROM file in use; it was not replaced.",
                   "Error: '" + table + "' is the TABLE file in use; it was not replaced."}));
  EXPECT_EQ(ReadFileBytes(rom), image);
  EXPECT_EQ(ReadFileBytes(table), (std::vector<std::uint8_t>{'4', '1', '=', 'A', '\n'}));
  EXPECT_TRUE(form_.TheSession().TextView.TextModified);
  // The refused path must not become the text's own file, or a later save could go to the
  // cartridge or the table.
  EXPECT_TRUE(form_.TheSession().TextView.TextPath.empty());
}

// What the text view is given as the decoded template is what Save TEXT DATA
// writes, byte for byte, also onto an existing file, which it replaces.
TEST_F(MainWindowTest, SaveTextDataRightAfterTheViewWasReplacedWritesTheSameBytes) {
  // Built with CR LF line ends, as a template has, around one line that holds the byte values from
  // 1 to 255. CR and LF are left out of that run, since the view would take them as line ends and
  // the line would no longer be one; that leaves 253 bytes.
  std::string script = ".START-TEXT = $0x2F07D\r\n\r\n; [0000B06D], Length: 3\r\n; ";
  for (int b = 1; b < 256; ++b) {
    if (b != '\r' && b != '\n') script.push_back(static_cast<char>(b));
  }
  script += "\r\n.TEXT\r\n\r\n.ENDT\r\n\r\n\r\n";
  LoadRom();
  form_.QtWindow().ReplaceText(script);
  ForgetRecords();

  const std::string path = dir_.File("script.txt");
  // The old file is far longer than the script, so a save that wrote over it without cutting it
  // would leave a tail of "o" and fail the size check.
  WriteFileBytes(path, std::vector<std::uint8_t>(10000, 'o'));
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();

  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(LogViewLines(form_), (Lines{"Success: TEXT data saved to '" + path + "'."}));
  const std::vector<std::uint8_t> written = ReadFileBytes(path);
  // Fatal, because the loop indexes both by the script's length.
  ASSERT_EQ(written.size(), script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(written[i], static_cast<std::uint8_t>(script[i]))
        << std::hex << "at 0x" << i << ": 0x" << int{written[i]} << " instead of 0x"
        << int{static_cast<std::uint8_t>(script[i])};
  }
}

// An image whose text bank holds every code from 0x00 to 0xFF: three strings
// of 255 codes, all eleven pointers on the first.
std::vector<std::uint8_t> TextBankImage() {
  // Each pointer is stored low byte first, 6D B0 for 0xB06D, which stands for file offset 0x2F07D.
  // Eleven pointers of two bytes fill 0x2F067 to 0x2F07C, so the text starts right behind them.
  std::vector<std::uint8_t> image = RomBytes(0x30010, 9);
  for (int n = 0; n < 11; ++n) {
    image[0x2F067 + 2 * n] = 0x6D;
    image[0x2F068 + 2 * n] = 0xB0;
  }
  // A string is a length byte, 0xFF, and then 255 codes. The first holds 0x00 to 0xFE, the second
  // 0x01 to 0xFF, and the third starts at 0x02, its last code 254 + 2 = 256 wrapping to 0x00.
  // Together they take 3 * 256 bytes and end before 0x2F37D, well inside the image.
  std::size_t at = 0x2F07D;
  for (int string = 0; string < 3; ++string) {
    image[at++] = 0xFF;
    for (int code = 0; code < 0xFF; ++code) image[at++] = static_cast<std::uint8_t>(code + string);
  }
  return image;
}

// The text bank image with a table that gives each code its own byte as text (but CR and LF, which
// no table text holds): the template then holds every byte a template can hold.
TEST_F(MainWindowTest, SaveTextDataRightAfterDecodeTextWritesTheTemplatesBytes) {
  LoadRom(TextBankImage());
  // The session's table is filled directly, with no table file. Code 0 is skipped and keeps what
  // it had, so that this loop puts no NUL character into the text.
  for (int code = 1; code < 256; ++code) {
    if (code != '\r' && code != '\n') {
      form_.TheSession().CharTable.DecodeTable[code] = std::string(1, static_cast<char>(code));
    }
  }
  form_.vmText->setPlainText("what the user had typed");
  ForgetRecords();

  window_.yesNoAnswers.push_back(false);  // drop the typed text
  form_.DecodeText1->trigger();
  ASSERT_TRUE(window_.text.has_value()) << "Decode Text replaced the view";
  // The content exactly as the command gave it to the window, before the view turns it into text
  // of its own; the saved file has to match these bytes.
  const std::string& decoded = *window_.text;
  // A search backwards from position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(decoded.rfind(".START-TEXT = $0x2F07D\r\n", 0), 0u);
  // CR and LF are looked for as well, although no code decodes to them: the template's own line
  // ends supply both.
  for (int code = 1; code < 256; ++code) {
    EXPECT_NE(decoded.find(static_cast<char>(code)), std::string::npos) << std::hex << code;
  }
  EXPECT_TRUE(LogViewLines(form_).empty());
  // The view holds its lines with LF alone, while the content it was given has CR LF. The size
  // check below would therefore fail if saving did not bring the CR back.
  EXPECT_TRUE(form_.vmText->toPlainText().startsWith(".START-TEXT = $0x2F07D\n"));

  const std::string path = dir_.File("template.txt");
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(LogViewLines(form_), (Lines{"Success: TEXT data saved to '" + path + "'."}));
  const std::vector<std::uint8_t> written = ReadFileBytes(path);
  ASSERT_EQ(written.size(), decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_EQ(written[i], static_cast<std::uint8_t>(decoded[i]))
        << std::hex << "at 0x" << i << ": 0x" << int{written[i]} << " instead of 0x"
        << int{static_cast<std::uint8_t>(decoded[i])};
  }
}

// The whole cycle through the menu: decode, save the script, insert it back,
// and the close query offers to save the changed image.
TEST_F(MainWindowTest, DecodeSaveInsertAndCloseThroughTheMenu) {
  const std::string rom = LoadRom(TextBankImage());
  const std::string table = dir_.File("letters.tbl");
  // Three codes are enough: the test compares the steps of the cycle, not the decoded words.
  test::WriteFileText(table, "00=A\n01=B\n02=C\n");
  window_.openAnswers.push_back(table);
  form_.OpenTABLEfile1->trigger();
  form_.DecodeText1->trigger();
  const std::string script = dir_.File("script.txt");
  window_.saveAnswers.push_back(script);
  form_.DumpTEXTdatatoafile1->trigger();
  ForgetRecords();

  // The insert command asks for several files at once and so takes its answer from a different
  // queue than the open commands.
  window_.openManyAnswers.push_back(std::vector<std::string>{script});
  form_.InsertTEXTdatatoROM1->trigger();
  ASSERT_EQ(window_.dialogs.size(), 1u);
  const FileDialogSetup& setup = window_.dialogs[0].setup;
  EXPECT_EQ(window_.dialogs[0].kind, test::ScriptedWindow::DialogKind::kOpenFiles);
  EXPECT_EQ(setup.title, "Select the '*.TXT' file(s) to insert.");
  EXPECT_EQ(setup.initialDir, form_.StartDir);
  EXPECT_EQ(setup.fileName, std::nullopt) << "the dialog keeps the name of its last use";
  const Lines log = LogViewLines(form_);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Inserting '" + script + "'.");
  EXPECT_EQ(log.back(), kProcessCompleted);
  // The script itself leads the insertion back to the pointer list: 0x2F067 is where the image
  // built above has its first pointer.
  EXPECT_EQ(form_.TheSession().PtrListOffset, std::optional<std::int32_t>(0x2F067));
  ASSERT_TRUE(form_.TheSession().RomImage.RomModified);
  // Copied now, because closing the window releases the image's buffers and the file has to be
  // compared with them afterwards.
  const std::vector<std::uint8_t> inserted = form_.TheSession().RomImage.Buffers->RomData;
  // This byte was 0xFF, the length of the first string, before the insertion.
  EXPECT_EQ(inserted[0x2F07D], 0) << "the empty block became a string of length 0";

  window_.yesNoAnswers.push_back(true);
  form_.Exitprogram1->trigger();
  EXPECT_EQ(window_.questions.size(), 1u);
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom), inserted));
}

TEST_F(MainWindowTest, SaveTextDataRefusesACharacterThatIsNoByte) {
  LoadRom();
  ForgetRecords();
  const std::string path = dir_.File("script.txt");
  WriteFileBytes(path, {'o', 'l', 'd'});
  // The accented letter is U+00E9, which fits in one byte, so it must not be counted. The text up
  // to the end has 18 characters, which puts the one inserted next, U+263A, in column 19, as the
  // message has to say.
  form_.vmText->setPlainText("caf\u00E9 is one byte, ");
  form_.vmText->moveCursor(QTextCursor::End);
  form_.vmText->insertPlainText(QStringLiteral("\u263A is not"));
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"Error: TEXT data holds a character that is not a single byte. Line 1, "
                   "column 19: '\xE2\x98\xBA' (U+263A); 1 such character in all."}));
  // The check comes before anything is written, so the existing file keeps its content.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// A failed write ends the command in the error box; the program goes on.
TEST_F(MainWindowTest, FailedWriteOfTheTextIsShownInTheErrorBox) {
  LoadRom();
  ForgetRecords();
  form_.show();
  const std::string path = dir_.File("script.txt");
  WriteFileBytes(path, {'o', 'l', 'd'});
  // 0x4000 characters are 16384 bytes, four times the limit of 4096 set below, so the write is
  // sure to run into it.
  form_.vmText->setPlainText(QString(0x4000, u'x'));
  window_.saveAnswers.push_back(path);

  ModalDriver driver;
  std::string shown;
  driver.Then([&](QWidget* dialog) {
    // The cast tells whether the dialog is a message box at all; the checks that follow need its
    // members.
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), kProgramTitle);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    shown = box->text().toStdString();
    test::PressMessageBoxButton(dialog, QMessageBox::Ok);
  });

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with "File too large", the error this test is about.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, which lets the process raise it again. Limit and signal hold
  // for the whole process, so both are put back right after the command, before results are
  // reported or files are read.
  struct rlimit small = saved;
  small.rlim_cur = 0x1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  form_.DumpTEXTdatatoafile1->trigger();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(shown, "Could not write the TEXT file '" + path + "'.");
  EXPECT_EQ(LogViewLines(form_),
            (Lines{"Error: Could not write TEXT file '" + path + "'.", "       File too large."}))
      << "no success line; what failed and why in the Log";
  // The old bytes are still there, so the failed write did not go into the chosen file itself.
  EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(form_.isVisible());
  window_.yesNoAnswers.push_back(false);
  form_.SaveROMfile1->trigger();
  EXPECT_EQ(window_.questions.size(), 1u) << "the next command runs as usual";
}

// Where no new file can be made beside the chosen file (no free inodes),
// the file stays whole: the error box says the write failed, the Log why.
TEST_F(MainWindowTest, SaveTextDataWhereNoNewFileCanBeMadeKeepsTheFile) {
  LoadRom();
  ForgetRecords();
  form_.show();
  const std::string path = dir_.File("script.txt");
  WriteFileBytes(path, {'o', 'l', 'd'});
  form_.vmText->setPlainText(QStringLiteral("new text"));
  window_.saveAnswers.push_back(path);

  ModalDriver driver;
  std::string shown;
  driver.Then([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    shown = box->text().toStdString();
    test::PressMessageBoxButton(dialog, QMessageBox::Ok);
  });
  // Makes the call that creates the temporary file fail with ENOSPC, which gives the same error as
  // a full disk without needing one.
  test::FailingFileSystem fs(test::FsCall::kMakeTemp, ENOSPC);
  {
    // The failing file system stands in for the real one just while the command runs; the scope
    // ends before the test reads the folder.
    const ScopedFileSystem scoped(fs);
    form_.DumpTEXTdatatoafile1->trigger();
  }

  // Shows that the planned failure was reached; without it, a command that stopped for some other
  // reason could pass for the case meant here.
  EXPECT_TRUE(fs.failed);
  EXPECT_EQ(shown, "Could not write the TEXT file '" + path + "'.");
  EXPECT_EQ(LogViewLines(form_), (Lines{"Error: Could not write TEXT file '" + path + "'.",
                                        "       No space left on device."}));
  EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // Two entries are expected, game.nes from the loading and script.txt. A temporary file left
  // behind would make it three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "a file was left beside the cartridge and the script";
}

// An error escaping any command is caught at the handler: the error box shows
// it and the window goes on taking commands.
class ThrowingWindow : public FormWindow {
 public:
  // Throws in place of an answer, from deep inside the command, so the error has to travel up
  // through the command's own code to the handler.
  std::optional<std::string> AskOpenFile(const FileDialogSetup&) override {
    throw std::runtime_error("the dialog broke");
  }
};

// Not based on the fixture, whose scripted window answers dialogs and does not throw.
TEST(MainWindowErrors, ErrorEscapingACommandGoesToTheErrorBox) {
  ThrowingWindow window;
  TForm1 form(&window);
  window.qt = &form.QtWindow();
  form.show();
  ModalDriver driver;
  // One handler for each of the two commands triggered below. The second shows that the form still
  // works after the first error.
  for (int i = 0; i < 2; ++i) {
    driver.Then([](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "the dialog broke");
      EXPECT_EQ(box->windowTitle().toStdString(), kProgramTitle);
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      // Closes the box and so lets the blocked trigger return.
      box->accept();
    });
  }
  form.OpenROMfile1->trigger();
  form.OpenTABLEfile1->trigger();
  EXPECT_EQ(driver.Answered(), 2);
  EXPECT_TRUE(form.isVisible());
}

// Every file dialog opens in StartDir, also after the user went elsewhere.
TEST_F(MainWindowTest, EveryDialogIsGivenStartDirEachTime) {
  const std::string start = dir_.File("start");
  const std::string elsewhere = dir_.File("elsewhere");
  std::filesystem::create_directories(start);
  std::filesystem::create_directories(elsewhere);
  WriteFileBytes(elsewhere + "/game.nes", RomBytes(0x100, 1));
  test::WriteFileText(elsewhere + "/names.tbl", "41=A\n");

  test::CurrentDir here(start);
  // A form of its own, built after the change of folder, because the start folder is taken at
  // construction.
  FormWindow window;
  TForm1 form(&window);
  window.qt = &form.QtWindow();
  ASSERT_EQ(form.StartDir, std::filesystem::canonical(start).string());

  // Answers are used in order: the first round picks the image and the table in the other folder,
  // the second cancels both. If a dialog remembered where the last file came from, its folder
  // would differ in the second round.
  window.openAnswers = {elsewhere + "/game.nes", elsewhere + "/names.tbl", std::nullopt,
                        std::nullopt};
  window.saveAnswers = {elsewhere + "/script.txt", std::nullopt};
  form.OpenROMfile1->trigger();
  form.OpenTABLEfile1->trigger();
  form.DumpTEXTdatatoafile1->trigger();
  form.OpenROMfile1->trigger();
  form.OpenTABLEfile1->trigger();
  form.DumpTEXTdatatoafile1->trigger();
  // The insertion is cancelled too; it gets as far as its dialog because an image and a table are
  // loaded by now.
  window.openManyAnswers = {std::nullopt};
  form.InsertTEXTdatatoROM1->trigger();

  // Four dialogs to open a file, two to save and one for several files make seven. Counting them
  // first makes sure that the loop below has looked at all of them.
  ASSERT_EQ(window.dialogs.size(), 7u);
  for (const auto& dialog : window.dialogs) {
    EXPECT_EQ(dialog.setup.initialDir, form.StartDir) << dialog.setup.title;
  }
  // The cancelled second round has to leave the first round's image and table in place; code 0x41
  // still gives the A that names.tbl assigned to it.
  EXPECT_TRUE(IsRomLoaded(form.TheSession().RomImage));
  EXPECT_EQ(form.TheSession().CharTable.DecodeTable[0x41], "A");
}

}  // namespace
}  // namespace h4
