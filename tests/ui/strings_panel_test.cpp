// The strings list beside the editor, in a real window on the demo kit's
// cartridge: every string with its status, updated as one types, filtered,
// a click going to the block, and a note kept in the script.

#include "ui/strings_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTextBlock>

#include "form_window.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/workbench.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

class StringsPanelTest : public testing::Test {
 protected:
  StringsPanelTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  void SetUp() override {
    test::OpenDemoKit(form_, window_, dir_);
    form_.show();
    form_.DecodeTextprefilled1->trigger();
    form_.findChild<QAction*>(QStringLiteral("StringsList1"))->trigger();
    ASSERT_TRUE(form_.Strings().Panel()->isVisible());
  }
  // Replaces the first block line `from` with `to`, as typing would, and
  // waits for the list to follow.
  void Type(const QString& from, const QString& to) {
    const int built = form_.Strings().ListsBuilt();
    ASSERT_TRUE(test::ReplaceBlockLine(*form_.vmText, from, to)) << from.toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(form_.Strings().ListsBuilt() > built, 5000);
  }
  const StringsListEntry* Entry(const std::string& id) {
    for (const StringsListEntry& entry : form_.Strings().Model().Entries()) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }

  test::TempDir dir_;
  test::FormWindow window_;
  TForm1 form_;
};

TEST_F(StringsPanelTest, EveryStringWithItsStatusFollowingTheTyping) {
  StringsModel& model = form_.Strings().Model();
  QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 29, 5000);
  ASSERT_NE(Entry("_Label_0000B0A1"), nullptr);
  EXPECT_EQ(Entry("_Label_0000B0A1")->original, "Buy");
  EXPECT_EQ(Entry("_Label_0000B0A1")->status, StringStatus::kNotTranslated);

  Type(QStringLiteral("Buy"), QStringLiteral("Kaufen"));
  EXPECT_EQ(Entry("_Label_0000B0A1")->status, StringStatus::kTranslated);
  EXPECT_EQ(Entry("_Label_0000B0A1")->translation, "Kaufen");
  EXPECT_EQ(Entry("_Label_0000B0A1")->bytes, 6);
  // A character the table lacks makes the string not fit, and says why.
  Type(QStringLiteral("Sell"), QStringLiteral("Verkauf\u00e9n"));
  EXPECT_EQ(Entry("_Label_0000B0A5")->status, StringStatus::kDoesNotFit);
  EXPECT_NE(Entry("_Label_0000B0A5")->problem, "");

  // The status filter and the text filter.
  form_.Strings().StatusChoice()->setCurrentIndex(2);  // translated
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.EntryAt(0)->id, "_Label_0000B0A1");
  form_.Strings().StatusChoice()->setCurrentIndex(0);
  form_.Strings().FilterField()->setText(QStringLiteral("harbour"));
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.EntryAt(0)->id, "_Label_0000B06D+1");
}

TEST_F(StringsPanelTest, AClickGoesToTheBlockAndANoteIsKeptAboveIt) {
  StringsModel& model = form_.Strings().Model();
  form_.Strings().FilterField()->setText(QStringLiteral("Sell"));
  QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == 1, 5000);
  const QModelIndex first = model.index(0, 1);
  QTableView* table = form_.Strings().Table();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
  const QTextBlock line = form_.vmText->textCursor().block();
  EXPECT_EQ(line.text(), QStringLiteral("Sell"));
  EXPECT_EQ(line.previous().text(), QStringLiteral(".TEXT"));

  QLineEdit* note = form_.Strings().NoteField();
  ASSERT_TRUE(note->isEnabled());
  note->setText(QStringLiteral("keep it short"));
  emit note->editingFinished();
  const QTextBlock block =
      form_.vmText->document()->find(QStringLiteral("; @note: keep it short")).block();
  ASSERT_TRUE(block.isValid());
  EXPECT_EQ(block.next().text(), QStringLiteral(".TEXT"));
  EXPECT_EQ(block.next().next().text(), QStringLiteral("Sell"));
  // One undoable edit.
  form_.vmText->undo();
  EXPECT_TRUE(form_.vmText->document()->find(QStringLiteral("@note")).isNull());
}

}  // namespace
}  // namespace h4
