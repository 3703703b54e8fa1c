#include "ui/text_view_bytes.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextDocument>

#include "support/case_name.h"
#include "ui/main_window.h"

namespace h4 {
namespace {

// What Save TEXT DATA reads back from the real text view after the view was
// given `bytes`.
TextViewBytes ThroughTheView(const std::string& bytes) {
  TForm1 form;
  form.QtWindow().ReplaceText(bytes);
  return BytesFromViewText(form.vmText->document()->toRawText(), TextEncoding::kLatin1);
}

// Every byte a template can hold comes back as itself: the view shows byte b
// as the character b. (A template holds no zero byte, and CR and LF only as
// the CR LF that ends its lines.)
TEST(TextViewBytes, EveryByteValueComesBackFromTheView) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    bytes.push_back(static_cast<char>(b));
    bytes.push_back(' ');
  }
  const TextViewBytes back = ThroughTheView(bytes);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>((*back)[i]), static_cast<std::uint8_t>(bytes[i]))
        << std::hex << "byte 0x" << int{static_cast<std::uint8_t>(bytes[i])} << " came back as 0x"
        << int{static_cast<std::uint8_t>((*back)[i])};
  }
}

struct LinesRow {
  const char* name;
  std::string given;
  std::string saved;
};

void PrintTo(const LinesRow& row, std::ostream* out) { *out << row.name; }

class TextViewLines : public testing::TestWithParam<LinesRow> {};

TEST_P(TextViewLines, LinesComeBackSeparatedByCrLf) {
  EXPECT_EQ(ThroughTheView(GetParam().given), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextViewLines,
    testing::Values(LinesRow{"Empty", "", ""}, LinesRow{"OneLine", "; ", "; "},
                    LinesRow{"TemplateEnd", ".ENDT\r\n\r\n\r\n", ".ENDT\r\n\r\n\r\n"},
                    LinesRow{"LeadingEmptyLines", "\r\n\r\n;#", "\r\n\r\n;#"},
                    LinesRow{"BareLineFeeds", "a\nb\n", "a\r\nb\r\n"},
                    LinesRow{"TrailingBlanksKept", "A  \r\n  ", "A  \r\n  "},
                    LinesRow{"NoBreakSpaceStaysItsByte", "\xA0\xA0", "\xA0\xA0"}),
    test::CaseName());

TEST(TextViewBytes, TypedCharactersBecomeBytesOrRefuseTheSave) {
  EXPECT_EQ(BytesFromViewText(QStringLiteral("caf\u00E9\u00FF"), TextEncoding::kLatin1),
            "caf\xE9\xFF");
  EXPECT_EQ(BytesFromViewText(QStringLiteral("a\u2029b"), TextEncoding::kLatin1), "a\r\nb");
  EXPECT_EQ(BytesFromViewText(QStringLiteral("a\u2028b"), TextEncoding::kLatin1), "a\r\nb")
      << "Shift+Enter";
  EXPECT_EQ(BytesFromViewText(QStringLiteral("\u20AC"), TextEncoding::kLatin1), std::nullopt);
  EXPECT_EQ(BytesFromViewText(QStringLiteral("ok \u0100"), TextEncoding::kLatin1), std::nullopt);
}

}  // namespace
}  // namespace h4
