// The glossary: terms of the original that a translation must render as
// the team agreed, checked on the demo cartridge's strings.

#include "translation/glossary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "decode/script_template.h"
#include "demo_kit_test.h"
#include "support/cli_runner.h"
#include "support/table_fixture.h"
#include "support/temp_dir.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

// Checks glossary findings on a script pre-filled from the demo image. The fixture builds that
// script once per test; its helper swaps one line for a translation, parses a glossary text and
// returns the flagged string numbers. The tests cover how terms are matched, which glossary rows
// are kept, and how a finding is worded in the log.
class GlossaryTest : public test::DemoKitTest {
 protected:
  void SetUp() override {
    DemoKitTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // script would be built from a half-prepared fixture.
    if (HasFatalFailure()) return;
    RomImage rom = LoadedRomImage(image_, dir_.File("demo.nes"));
    filled_ = BuildFilledScript(rom, table_);
  }
  // The numbers of the strings the glossary flags when the pre-filled
  // script's line `from` is replaced by `to`.
  std::vector<int> Flagged(const std::string& from, const std::string& to,
                           const std::string& glossary) {
    // Working on a copy lets each case start from the unedited script.
    std::string script = filled_;
    const std::size_t at = script.find(".TEXT\r\n" + from + "\r\n");
    EXPECT_NE(at, std::string::npos) << from;
    // The offset 7 skips ".TEXT" and its line break, so only the text line is replaced.
    script.replace(at + 7, from.size(), to);
    StringTableError error;
    const auto terms = ReadGlossary(glossary, error);
    EXPECT_TRUE(terms) << error.message;
    std::vector<int> numbers;
    // The image supplies the original text, since the edited script no longer holds it for the
    // changed string.
    for (const GlossaryFinding& finding :
         CheckGlossary(ReadScriptStrings(image_, *index_, script), *terms, table_, *index_,
                       index_->TableIsUtf8())) {
      numbers.push_back(finding.number);
    }
    return numbers;
  }

  std::string filled_;
};

TEST_F(GlossaryTest, ATranslationThatLacksTheTermsTranslationIsFlagged) {
  const std::string welcome = "Welcome to Halcyra, [Hero].";
  struct Case {
    const char* name;
    std::string translation;
    std::string glossary;
    std::vector<int> flagged;
  };
  const std::vector<Case> cases = {
      {"Lacking", "Willkommen in Halkyra, [Hero].", "term,translation\r\nHalcyra,Halcyra\r\n", {1}},
      {"Holding", "Willkommen in Halcyra, [Hero].", "term,translation\r\nHalcyra,Halcyra\r\n", {}},
      {"AnyCaseInBoth", "Willkommen in HALCYRA!", "term,translation\r\nhalcyra,Halcyra\r\n", {}},
      {"OnlyAsAWholeWord",
       "Willkommen in Halcyrastadt.",
       "term,translation\r\nHalcyra,Halcyra\r\n",
       {1}},
      {"TermNotInTheOriginal", "Hallo.", "term,translation\r\nHarbour,Hafen\r\n", {}},
      {"PartOfAWordIsNoTerm", "Hallo.", "term,translation\r\nHalc,X\r\n", {}},
      {"BracketsEndAWord",
       "Willkommen, [Held].",
       "term,translation,note\r\nHero,Held,name\r\n",
       {}},
      {"UntranslatedStringsAreNotChecked", welcome, "term,translation\r\nHalcyra,Halkyra\r\n", {}},
  };
  // Only the welcome line, string 1, is edited. The other strings keep their original text and so
  // count as untranslated, which is why a result is either {1} or empty.
  for (const Case& c : cases) {
    EXPECT_EQ(Flagged(welcome, c.translation, c.glossary), c.flagged) << c.name;
  }
}

TEST_F(GlossaryTest, TheWarningNamesTheTermItsTranslationAndNote) {
  StringTableError error;
  const auto terms = ReadGlossary(
      "term,translation,note\r\nHero,Held,the player's name\r\n,Leer,\r\nGate,,\r\n", error);
  ASSERT_TRUE(terms) << error.message;
  ASSERT_EQ(terms->size(), 1u) << "rows without a term or a translation are left out";
  const GlossaryFinding finding{1, 42, terms->front()};
  EXPECT_EQ(WarningLogLine(GlossaryWarning(finding)),
            "Warning: line 42: the glossary gives 'Hero' as 'Held', which the translation lacks "
            "(the player's name).");
  EXPECT_FALSE(ReadGlossary("word,meaning\r\n", error));
  EXPECT_EQ(error.message, "its header row has no column \"term\"");
}

}  // namespace
}  // namespace h4
