// A block of one line of 32 MiB: a string holds at most 255 bytes, so what
// measures it (the dry run of the insertion, the translation count) needs
// no more memory than the line's pieces, whatever the line's length.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "insert/insert_failure.h"
#include "insert/line_encoder.h"
#include "insert/script_inserter.h"
#include "robustness/memory_use.h"
#include "rom/rom_image.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/translation_progress.h"

namespace h4 {
namespace {

constexpr std::int64_t kLineSize = 32 << 20;

class LongBlock : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("long.txt");
    test::WriteFileText(path_, ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\n" +
                                   std::string(static_cast<std::size_t>(kLineSize), 'A') +
                                   "\n.ENDT\n");
  }

  test::TempDir dir_;
  std::string path_;
  const CharTable table_ = test::TableOf({{0x0A, "A"}});
  const EncodeIndex index_{table_};
  RomImage rom_ = test::LoadedImage(ImageWithOneString());

 private:
  // The region's first string is "A" (a string with no text is not
  // counted), the rest of it zeros.
  static test::Bytes ImageWithOneString() {
    test::Bytes image = test::PatternImage(0x40010);
    test::PutBankBytes(image, 0xB06D, {0x01, 0x0A});
    return image;
  }
};

TEST_F(LongBlock, InsertionMeasuresItInBoundedMemory) {
  test::ScriptedWindow window;
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport report;
  const test::PeakMemoryGrowth growth;
  EXPECT_EQ(InsertScriptFile(rom_, index_, PtrListOffset, path_, window, report), -1);
  EXPECT_LE(growth.Bytes(), test::ChurningMemoryBound(1 << 20))
      << "peak memory rose by " << growth.Bytes() / 1024 << " KiB";
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->kind, InsertFailureKind::kStringTooLong);
  ASSERT_EQ(report.strings.size(), 1u);
  EXPECT_EQ(report.strings[0].length, kLineSize);
}

TEST_F(LongBlock, TranslationCountMeasuresItInBoundedMemory) {
  const test::PeakMemoryGrowth growth;
  const std::optional<TranslationProgress> progress =
      MeasureTranslationFile(rom_.Buffers->RomData, index_, path_);
  EXPECT_LE(growth.Bytes(), test::ChurningMemoryBound(1 << 20))
      << "peak memory rose by " << growth.Bytes() / 1024 << " KiB";
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->strings, 1);
  EXPECT_EQ(progress->translated, 1);
}

}  // namespace
}  // namespace h4
