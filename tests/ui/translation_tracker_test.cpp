// How far the translation has come, in a real window on the demo kit's
// cartridge: the status bar's "Translated: N of M strings" on the cases all
// frontends share, its count against the image as loaded after an
// insertion, and the panel that lists the strings not yet translated.

#include "ui/translation_tracker.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <string>

#include "form_window.h"
#include "support/progress_cases.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

class TranslationTrackerTest : public testing::Test {
 protected:
  TranslationTrackerTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  void SetUp() override { test::OpenDemoKit(form_, window_, dir_); }

  void Decode(const std::string& start) {
    (start == "filled" ? form_.DecodeTextprefilled1 : form_.DecodeText1)->trigger();
  }
  // The case's edits made in the view, as a translator types them.
  void Edit(const test::ProgressCase& c) {
    const QString view = form_.vmText->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    const std::string edited = test::ApplyProgressCase(c, view.toStdString());
    form_.vmText->setPlainText(
        QString::fromStdString(edited).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  std::string Progress() const {
    return form_.findChild<QLabel*>(QStringLiteral("TranslationProgress"))->text().toStdString();
  }

  test::TempDir dir_;
  test::FormWindow window_;
  TForm1 form_;
};

TEST_F(TranslationTrackerTest, StatusBarCountsEachSharedCaseOnceTypingPauses) {
  for (const test::ProgressCase& c : test::ReadProgressCases()) {
    SCOPED_TRACE(c.name);
    Decode(c.start);
    Edit(c);
    // Typing changes nothing at once; the count waits for a pause.
    const auto* timer = form_.findChild<QTimer*>(QStringLiteral("ProgressTimer"));
    ASSERT_NE(timer, nullptr);
    if (!c.edits.empty() || c.dropDashes) {
      EXPECT_TRUE(timer->isActive());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    EXPECT_EQ(Progress(), "Translated: " + std::to_string(c.translated) + " of " +
                              std::to_string(c.strings) + " strings");
  }
}

// After the view's text is inserted, the image in memory holds it; the
// count still compares with the image as it was loaded.
TEST_F(TranslationTrackerTest, InsertionDoesNotUndoTheCount) {
  Decode("filled");
  test::ProgressCase c;
  c.edits = {{"Buy", "Kaufen"}, {"Sell", "Verkaufen"}};
  Edit(c);
  form_.Tracker().Recompute();
  EXPECT_EQ(Progress(), "Translated: 2 of 28 strings");
  window_.saveAnswers.push_back(dir_.File("script.txt"));
  form_.DumpTEXTdatatoafile1->trigger();
  form_.InserttheviewsText1->trigger();
  ASSERT_TRUE(form_.TheSession().RomImage.RomModified);
  EXPECT_EQ(Progress(), "Translated: 2 of 28 strings");
}

TEST_F(TranslationTrackerTest, NoCountWithoutATable) {
  TForm1 bare(&window_);
  EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("TranslationProgress"))->text(), QString());
  // An image and a script in the view, but no table: still no count.
  Decode("filled");
  form_.Tracker().Recompute();
  ASSERT_EQ(Progress(), "Translated: 0 of 28 strings");
  form_.TheSession().Run([this] { form_.TheSession().CharTable = CharTable(); });
  EXPECT_EQ(Progress(), "");
}

// The panel lists the strings not yet translated; choosing one puts the
// cursor into its block.
TEST_F(TranslationTrackerTest, PanelListsTheStringsNotYetTranslatedAndGoesToEach) {
  Decode("filled");
  test::ProgressCase c;
  c.edits = {{"Welcome to Halcyra, [Hero].", "Willkommen"}};
  Edit(c);
  form_.Tracker().Recompute();
  auto* panel = form_.findChild<QDockWidget*>(QStringLiteral("UntranslatedPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  form_.show();
  form_.findChild<QAction*>(QStringLiteral("UntranslatedStrings1"))->trigger();
  EXPECT_TRUE(panel->isVisible());
  QListWidget* list = form_.Tracker().List();
  // 28 strings with text, one of them translated; the empty string at
  // 0xB130 is not listed.
  ASSERT_EQ(list->count(), 27);
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_FALSE(list->item(i)->text().endsWith(QStringLiteral(": (empty)")))
        << list->item(i)->text().toStdString();
  }
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("#2, line 37: The harbour gate opens at dawn."));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("#3, line 49: Buy"));
  emit list->itemActivated(list->item(1));
  const QTextCursor cursor = form_.vmText->textCursor();
  EXPECT_EQ(cursor.block().text(), QStringLiteral("Buy"));
  EXPECT_EQ(cursor.blockNumber() + 1, 50);
  EXPECT_TRUE(cursor.atBlockEnd());
}

}  // namespace
}  // namespace h4
