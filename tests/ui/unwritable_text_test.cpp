// A text the view cannot write (a pasted „ or – in a single-byte view) is
// refused with its place: the Log line names the first such character, its
// line and column and how many there are; the cursor goes there, and the view
// marks each of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <filesystem>

#include "form_window.h"
#include "support/case_name.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/script_highlighter.h"
#include "ui/workbench.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::LogViewLines;
using test::TempDir;
using Lines = std::vector<std::string>;

// One refused text with everything expected of it: the wording of the log line, the cursor's place
// and the marks.
struct UnwritableCase {
  const char* name;
  bool utf8;
  QString text;
  // The Log line's place, after "... not a single byte."
  std::string place;
  // Where the cursor goes (from 1), and the places the view marks.
  int line;
  // Counted in UTF-16 units, as Qt counts positions, so a surrogate pair takes two columns.
  int column;
  // Pairs of line and column, both from 1. Each must carry the mark, but a mark at some other
  // place is not noticed.
  std::vector<std::pair<int, int>> marked;
};

// GoogleTest finds this by its name and parameter types and prints the case's name in place of the
// raw struct.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class UnwritableTextTest : public testing::TestWithParam<UnwritableCase> {
 protected:
  UnwritableTextTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  void SetUp() override {
    const std::string rom = dir_.File("game.nes");
    test::WriteFileBytes(rom, test::RomBytes(0x400, 3));
    window_.openAnswers.push_back(rom);
    form_.OpenROMfile1->trigger();
    const std::string table = dir_.File(GetParam().utf8 ? "utf8.tbl" : "game.tbl");
    // The table decides the view's encoding: the entry with the two bytes C3 A4 makes it UTF-8,
    // while the plain ASCII table leaves it Latin-1. The ASSERT below confirms this before a case
    // relies on it.
    test::WriteFileText(table, GetParam().utf8 ? "41=A\n42=\xC3\xA4\n" : "41=A\n");
    window_.openAnswers.push_back(table);
    form_.OpenTABLEfile1->trigger();
    ASSERT_EQ(form_.TheSession().ViewEncoding,
              GetParam().utf8 ? TextEncoding::kUtf8 : TextEncoding::kLatin1);
    form_.vmText->setPlainText(GetParam().text);
    // Starts the cursor at the very end, on the empty last line, so that finding it at the
    // expected place later proves that the refusal moved it.
    form_.vmText->moveCursor(QTextCursor::End);
    // Drops the messages from opening the files, because ExpectRefusedThere compares the whole log
    // with a single line.
    form_.Log->clear();
  }

  // The highlighter's formats are kept in the block's layout and not in the document's own
  // character formats, so they are read from there. A place without a mark gives a default format.
  QTextCharFormat FormatAt(int line, int column) const {
    const QTextBlock block = form_.vmText->document()->findBlockByNumber(line - 1);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      // Ranges count from 0 and exclude their end: column 6 is position 5, which a range with
      // start 5 and length 1 covers.
      if (column - 1 >= range.start && column - 1 < range.start + range.length) {
        return range.format;
      }
    }
    return QTextCharFormat();
  }

  // Shared by saving and inserting, which must refuse the same text with the same message, cursor
  // place and marks.
  void ExpectRefusedThere() {
    const UnwritableCase& c = GetParam();
    EXPECT_EQ(LogViewLines(form_),
              (Lines{"Error: TEXT data holds a character that is not a single byte. " + c.place}));
    const QTextCursor cursor = form_.vmText->textCursor();
    EXPECT_EQ(cursor.blockNumber() + 1, c.line);
    EXPECT_EQ(cursor.positionInBlock() + 1, c.column);
    const QTextCharFormat unwritable =
        form_.TheWorkbench().Highlighter()->Format(SpanKind::kUnencodable);
    for (const auto& [line, column] : c.marked) {
      EXPECT_EQ(FormatAt(line, column), unwritable) << "line " << line << ", column " << column;
    }
  }

  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

TEST_P(UnwritableTextTest, SaveNamesThePlaceAndWritesNothing) {
  const std::string path = dir_.File("script.txt");
  window_.saveAnswers.push_back(path);
  form_.DumpTEXTdatatoafile1->trigger();
  ExpectRefusedThere();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(UnwritableTextTest, InsertTheViewsTextNamesThePlace) {
  // A copy of the bytes and not a reference, so that a change made by the insertion would show in
  // the comparison below.
  const std::vector<std::uint8_t> before = form_.TheSession().RomImage.Buffers->RomData;
  form_.InserttheviewsText1->trigger();
  ExpectRefusedThere();
  EXPECT_FALSE(form_.TheSession().RomImage.RomModified);
  EXPECT_TRUE(form_.TheSession().RomImage.Buffers->RomData == before);
}

// In the first text the accented letters fit in Latin-1, so the first refused character is the
// opening quote at column 6, followed by those at 9 and 11. In the last one the letter is column 1
// and the surrogate pair columns 2 and 3, which puts the lone U+DBFF at column 4. It has no UTF-8
// form, and the message shows '?' for it.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnwritableTextTest,
    testing::Values(
        UnwritableCase{"PastedQuotesOnTheSecondLine",
                       false,
                       QStringLiteral(".TEXT\n\u00C9t\u00E9: \u201EJa\u201C \u2013 gut\n.ENDT\n"),
                       "Line 2, column 6: '\xE2\x80\x9E' (U+201E); 3 such characters in all.",
                       2,
                       6,
                       {{2, 6}, {2, 9}, {2, 11}}},
        UnwritableCase{"OneInAComment",
                       false,
                       QStringLiteral("; notes \u2192 later\n.TEXT\nA\n.ENDT\n"),
                       "Line 1, column 9: '\xE2\x86\x92' (U+2192); 1 such character in all.",
                       1,
                       9,
                       {{1, 9}}},
        // A pair of surrogates is one character UTF-8 writes; a lone one is not.
        UnwritableCase{"LoneSurrogateAfterAPairInUtf8",
                       true,
                       QStringLiteral(".TEXT\n\u00E4") + QString::fromUtf8("\xF0\x9F\x98\x80") +
                           QChar(0xDC00 - 1) + QStringLiteral("A\n.ENDT\n"),
                       "Line 2, column 4: '?' (U+DBFF); 1 such character in all.",
                       2,
                       4,
                       {{2, 4}}}),
    test::CaseName());

}  // namespace
}  // namespace h4
