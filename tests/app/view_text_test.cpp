/*
 * Checks the conversion between a file's bytes and the UTF-16 text the view shows, both ways, for
 * Latin-1 and UTF-8. Latin-1 gives each byte the code unit of the same value. In UTF-8 a byte that
 * belongs to no valid sequence becomes a lone low surrogate, 0xDC00 plus the byte, and writing
 * turns it back, so E4 shows as DCE4 and returns as E4. The table and the sweep over byte pairs
 * rely on this to round-trip; the other tests cover line ends and characters that are refused.
 */
#include "app/view_text.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace h4 {
namespace {

struct ViewTextCase {
  const char* name;
  TextEncoding encoding;
  // A std::string, so that a case can hold a zero byte; such a case has to give the length, as a
  // bare literal would end at the zero.
  std::string bytes;
  std::u16string shown;
};

void PrintTo(const ViewTextCase& c, std::ostream* os) { *os << c.name; }

class ViewTextTest : public testing::TestWithParam<ViewTextCase> {};

// Bytes shown in the view are written back as exactly those bytes.
TEST_P(ViewTextTest, ShowsAndWritesBackTheSameBytes) {
  const ViewTextCase& c = GetParam();
  const std::u16string shown = ViewTextOfBytes(c.bytes, c.encoding);
  EXPECT_EQ(shown, c.shown);
  // The comparison is with a filled optional, so a refusal to write fails as well as wrong bytes.
  EXPECT_EQ(BytesOfViewText(shown, c.encoding), std::optional<std::string>(c.bytes));
}

// The invalid UTF-8 rows each break a different rule: C0 AF is a two-byte form of '/', ED A0 80
// would be the surrogate D800, and F4 90 80 80 would be 110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewTextTest,
    testing::Values(
        ViewTextCase{"Latin1Ascii", TextEncoding::kLatin1, "Buy", u"Buy"},
        ViewTextCase{"Latin1HighBytes", TextEncoding::kLatin1, "K\xC3\xA4ufen",
                     u"K\u00C3\u00A4ufen"},
        ViewTextCase{"Latin1Zero", TextEncoding::kLatin1, std::string("a\0b", 3),
                     std::u16string(u"a\0b", 3)},
        ViewTextCase{"Utf8TwoBytes", TextEncoding::kUtf8, "K\xC3\xA4ufen", u"K\u00E4ufen"},
        ViewTextCase{"Utf8ThreeBytes", TextEncoding::kUtf8, "\xE2\x82\xAC 5", u"\u20AC 5"},
        ViewTextCase{"Utf8FourBytes", TextEncoding::kUtf8, "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        ViewTextCase{"Utf8LastCode", TextEncoding::kUtf8, "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // Bytes that begin no valid sequence are kept, one escape each.
        ViewTextCase{"Utf8StrayByte", TextEncoding::kUtf8, "a\xE4z", u"a\xDCE4z"},
        ViewTextCase{"Utf8CutShort", TextEncoding::kUtf8, "\xE2\x82", u"\xDCE2\xDC82"},
        ViewTextCase{"Utf8Overlong", TextEncoding::kUtf8, "\xC0\xAF", u"\xDCC0\xDCAF"},
        ViewTextCase{"Utf8Surrogate", TextEncoding::kUtf8, "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        ViewTextCase{"Utf8AboveLastCode", TextEncoding::kUtf8, "\xF4\x90\x80\x80",
                     u"\xDCF4\xDC90\xDC80\xDC80"},
        ViewTextCase{"Utf8EscapeBesideACharacter", TextEncoding::kUtf8, "\xC3\xA4\xA4",
                     u"\u00E4\xDCA4"},
        // What a text box would not keep is shown as its bytes: a leading
        // byte-order mark, and U+2028 and U+2029, which would split the line.
        ViewTextCase{"Utf8LeadingByteOrderMark", TextEncoding::kUtf8, "\xEF\xBB\xBF.TEXT",
                     u"\xDCEF\xDCBB\xDCBF.TEXT"},
        ViewTextCase{"Utf8ByteOrderMarkFurtherOn", TextEncoding::kUtf8, "a\xEF\xBB\xBF",
                     u"a\uFEFF"},
        ViewTextCase{"Utf8LineSeparator", TextEncoding::kUtf8, "a\xE2\x80\xA8z",
                     u"a\xDCE2\xDC80\xDCA8z"},
        ViewTextCase{"Utf8ParagraphSeparator", TextEncoding::kUtf8, "a\xE2\x80\xA9",
                     u"a\xDCE2\xDC80\xDCA9"},
        ViewTextCase{"Latin1ByteOrderMark", TextEncoding::kLatin1, "\xEF\xBB\xBF",
                     u"\u00EF\u00BB\u00BF"}),
    test::CaseName());

TEST(ViewText, LineBreaksBecomeCrLf) {
  for (const TextEncoding encoding : {TextEncoding::kLatin1, TextEncoding::kUtf8}) {
    // Three different line ends go in, U+2029, U+2028 and LF, and each comes out as CR LF, the one
    // at the very end included.
    EXPECT_EQ(BytesOfViewText(u"a\u2029b\u2028c\nd\u2029", encoding),
              std::optional<std::string>("a\r\nb\r\nc\r\nd\r\n"));
  }
  // The other direction leaves CR LF as two characters.
  EXPECT_EQ(ViewTextOfBytes("a\r\nb", TextEncoding::kUtf8), u"a\r\nb");
}

TEST(ViewText, CharactersThatCannotBeWrittenAreRefused) {
  EXPECT_EQ(BytesOfViewText(u"caf\u00E9", TextEncoding::kLatin1),
            std::optional<std::string>("caf\xE9"));
  EXPECT_EQ(BytesOfViewText(u"\u263A", TextEncoding::kLatin1), std::nullopt);
  EXPECT_EQ(BytesOfViewText(u"\u263A", TextEncoding::kUtf8),
            std::optional<std::string>("\xE2\x98\xBA"));
  // Lone surrogates that are no escaped byte.
  EXPECT_EQ(BytesOfViewText(u"a\xD800", TextEncoding::kUtf8), std::nullopt);
  EXPECT_EQ(BytesOfViewText(u"\xD83Dx", TextEncoding::kUtf8), std::nullopt);
  // DC41 would stand for byte 41, but only bytes from 80 up are ever escaped, so it is refused and
  // not written as 'A'.
  EXPECT_EQ(BytesOfViewText(u"\xDC41", TextEncoding::kUtf8), std::nullopt);
}

// Every pair of byte values round-trips, but a lone LF, which ends a line
// as CR LF does.
TEST(ViewText, EveryByteAndPairRoundTripsInUtf8) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // A lone LF would come back as CR LF. Leaving out every pair with an LF leaves 255 times
      // 255, or 65025, pairs.
      if (a == '\n' || b == '\n') continue;
      const std::string bytes = {static_cast<char>(a), static_cast<char>(b)};
      // ASSERT stops at the first bad pair, which is printed in hex, instead of reporting
      // thousands.
      ASSERT_EQ(BytesOfViewText(ViewTextOfBytes(bytes, TextEncoding::kUtf8), TextEncoding::kUtf8),
                std::optional<std::string>(bytes))
          << std::hex << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace h4
