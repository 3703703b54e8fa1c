/*
 * Checks that DecodeFilledTextCommand returns the pre-filled script without replacing the window's
 * text, and that it refuses an unusable ROM with one log line and no script.
 */
#include "translation/filled_decode_command.h"

#include <gtest/gtest.h>

#include "decode/script_template.h"
#include "support/scripted_window.h"
#include "support/text_bank_fixture.h"
#include "translation/filled_script.h"

namespace h4 {
namespace {

using test::LoadedImage;
using test::PatternImage;
using test::ScriptedWindow;
using Lines = std::vector<std::string>;

TEST(DecodeFilledTextCommand, GivesTheFilledScript) {
  RomImage rom = LoadedImage(test::SampleBankImage());
  ScriptedWindow window;

  const std::optional<std::string> script =
      DecodeFilledTextCommand(rom, test::SampleBankTable(), window);

  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(window.replaceCount, 0);
  // A second, fresh image keeps whatever the command did to rom out of the expected script.
  RomImage again = LoadedImage(test::SampleBankImage());
  EXPECT_EQ(*script, BuildFilledScript(again, test::SampleBankTable()));
  // Guards against the plain template being returned, which would differ from the filled script
  // only in its content.
  EXPECT_NE(*script, BuildScriptTemplate(again, test::SampleBankTable()));
  EXPECT_TRUE(window.LogLines().empty());
}

// The pre-filled script is refused exactly where the template is.
TEST(DecodeFilledTextCommand, RefusesWhatDecodeTextRefuses) {
  RomImage notLoaded;
  RomImage small = LoadedImage(PatternImage(0x3000F));
  const struct {
    RomImage* rom;
    const char* line;
  } cases[] = {{&notLoaded, "Error: ROM file not loaded."},
               {&small, "Error: ROM file too small to hold the text bank."}};
  // Each case gets its own window, so the log holds that refusal's line alone.
  for (const auto& c : cases) {
    ScriptedWindow window;
    EXPECT_EQ(DecodeFilledTextCommand(*c.rom, test::SampleBankTable(), window), std::nullopt);
    EXPECT_EQ(window.LogLines(), Lines{c.line});
    EXPECT_EQ(window.replaceCount, 0);
  }
}

}  // namespace
}  // namespace h4
