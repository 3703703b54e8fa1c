/*
 * Checks the about box and the pictures drawn for it and for the program's icon. The first test
 * reads the layout of a box that is never shown; the second shows one box twice and closes it by
 * key, then by click; the third looks at images alone. Each test makes its own objects, so their
 * order does not matter. The widgets need a QApplication to exist before the tests run.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "common/program.h"
#include "ui/About.h"
#include "ui/pictures.h"

namespace h4 {
namespace {

// pixel() looks an indexed image's values up in its colour table, so this counts the colours seen
// and not the table's entries. Alpha is part of the value, so two pixels that differ in opacity
// alone count as two.
int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

TEST(AboutBox, LayoutOfItsFourComponents) {
  TAboutBox box;
  EXPECT_EQ(box.objectName(), "AboutBox");
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_FALSE(box.isVisible()) << "created hidden";
  EXPECT_EQ(box.size(), QSize(271, 300));
  EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "the box cannot be resized";

  // Places are relative to the parent widget. The icon sits inside Panel1, inset by its frame of 2
  // on each side: 256 - 4 = 252 wide and 224 - 4 = 220 high.
  const struct {
    const char* name;
    QRect place;
  } places[] = {{"Panel1", QRect(8, 8, 256, 224)},
                {"ProgramIcon", QRect(2, 2, 252, 220)},
                {"StaticText1", QRect(8, 236, 257, 32)},
                {"OKButton", QRect(95, 271, 75, 25)}};
  for (const auto& row : places) {
    const QWidget* component = box.findChild<QWidget*>(row.name);
    ASSERT_NE(component, nullptr) << row.name;
    EXPECT_EQ(component->geometry(), row.place) << row.name;
  }
  EXPECT_EQ(box.ProgramIcon->parentWidget(), box.Panel1);
  EXPECT_EQ(box.Panel1->frameShape(), QFrame::Box);
  EXPECT_EQ(box.Panel1->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(box.Panel1->frameWidth(), 2) << "a lowered and a raised bevel";
  EXPECT_EQ(box.StaticText1->frameShadow(), QFrame::Sunken);
  EXPECT_TRUE(box.StaticText1->text().startsWith(QString::fromLatin1(kProgramTitle) + "\n"));
  // The version and the licence, whole within the text's width.
  const QString second = box.StaticText1->text().section(u'\n', 1);
  EXPECT_TRUE(second.contains(QStringLiteral(H4_VERSION_TEXT))) << second.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("MIT License"))) << second.toStdString();
  EXPECT_LE(box.StaticText1->fontMetrics().horizontalAdvance(second),
            box.StaticText1->contentsRect().width());
  // The picture is 256 by 224 and the label 252 by 220, so without scaling its edges would be cut
  // off.
  EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
  EXPECT_EQ(box.ProgramIcon->pixmap().size(), QSize(256, 224));
  EXPECT_EQ(box.OKButton->text(), "OK");
  EXPECT_TRUE(box.OKButton->isDefault());
}

TEST(AboutBox, ShowsCentredAndOkClosesWithOk) {
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const QRect screen = box.screen()->availableGeometry();
  // A centre is rounded to whole pixels, so a difference of a pixel in each direction is allowed.
  EXPECT_LE((box.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible()) << "Enter presses the default button";
  EXPECT_EQ(box.result(), QDialog::Accepted);

  box.show();
  // The first closing left the result at Accepted; resetting it makes sure that the value checked
  // below comes from the click.
  box.setResult(QDialog::Rejected);
  box.OKButton->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(Pictures, OurOwnIconAndAboutPicture) {
  const QImage picture = AboutPicture();
  EXPECT_EQ(picture.size(), QSize(256, 224));
  EXPECT_EQ(picture.format(), QImage::Format_Indexed8) << "256 colours";
  EXPECT_GT(DistinctColours(picture), 16);

  for (int size : {16, 32, 48}) {
    const QImage icon = ProgramIconImage(size);
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_GT(DistinctColours(icon), 4) << size;
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners are see-through";
  }
  EXPECT_TRUE(ProgramIconSet().availableSizes().contains(QSize(32, 32)));
}

}  // namespace
}  // namespace h4
