// A project in the real window: File > Open project makes the output the
// image's file, so Save ROM file writes the translation there and the
// original stays as it was; Help > Image information shows the figures.

#include <gtest/gtest.h>

#include <string>

#include "form_window.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

TEST(ProjectWindowTest, OpenProjectThenSaveWritesTheOutputNotTheOriginal) {
  test::TempDir dir;
  test::FormWindow window;
  TForm1 form(&window);
  window.qt = &form.QtWindow();
  test::OpenDemoKit(form, window, dir);
  const auto original = test::ReadFileBytes(dir.File("demo.nes"));
  test::WriteFileText(dir.File("demo.h4project"),
                      "base = demo.nes\ntable = " + std::string(H4_EXAMPLES_DIR) +
                          "/demo.tbl\noutput = demo-de.nes\n");
  window.openAnswers.push_back(dir.File("demo.h4project"));
  form.OpenProject1->trigger();
  ASSERT_TRUE(form.TheSession().Project.has_value());
  EXPECT_EQ(form.TheSession().RomImage.RomPath, dir.File("demo-de.nes"));

  form.TheSession().RomImage.Buffers->RomData[0x20] ^= 1;
  window.yesNoAnswers.push_back(true);
  form.SaveROMfile1->trigger();
  auto expected = original;
  expected[0x20] ^= 1;
  EXPECT_TRUE(test::ReadFileBytes(dir.File("demo-de.nes")) == expected);
  EXPECT_TRUE(test::ReadFileBytes(dir.File("demo.nes")) == original);

  form.ImageInformation1->trigger();
  ASSERT_FALSE(window.messages.empty());
  EXPECT_NE(window.messages.back().find("SHA-1 (without header):"), std::string::npos)
      << window.messages.back();
  EXPECT_NE(window.messages.back().find("The project's original:"), std::string::npos);
}

}  // namespace
}  // namespace h4
