// A project in the real window: File > Open project makes the output the
// image's file, so Save ROM file writes the translation there and the
// original stays as it was; Help > Image information shows the figures;
// File > Recent projects opens a project again, from one start to the next.

#include <gtest/gtest.h>

#include <QMenu>
#include <QSettings>
#include <filesystem>
#include <string>
#include <vector>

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

std::vector<std::string> RecentProjectCaptions(const TForm1& form) {
  std::vector<std::string> captions;
  for (const QAction* item : form.RecentProjects1->actions()) {
    captions.push_back(item->text().toStdString());
  }
  return captions;
}

// Each project opened or made goes first in File > Recent projects and stays
// there for the next start; an entry opens its project as Open project...
// does, without a dialog; a project file that is gone is said and leaves the
// list. The settings are the tests' own, cleared before and after.
class RecentProjectsTest : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    QSettings().clear();
    QSettings().sync();
  }

  void WriteProject(const std::string& name, const std::string& output) {
    test::WriteFileText(dir_.File(name),
                        "base = demo.nes\ntable = " + std::string(H4_EXAMPLES_DIR) +
                            "/demo.tbl\noutput = " + output + "\n");
  }

  test::TempDir dir_;
};

TEST_F(RecentProjectsTest, OpenedAndMadeProjectsComeBackAndAGoneOneLeavesTheList) {
  {
    test::FormWindow window;
    TForm1 form(&window);
    window.qt = &form.QtWindow();
    EXPECT_TRUE(RecentProjectCaptions(form).empty());
    EXPECT_FALSE(form.RecentProjects1->isEnabled());
    test::OpenDemoKit(form, window, dir_);
    // A project made from the open files joins the list.
    window.saveAnswers.push_back(dir_.File("two.h4project"));
    window.saveAnswers.push_back(dir_.File("two-de.nes"));
    form.NewProject1->trigger();
    ASSERT_TRUE(form.TheSession().Project.has_value());
    EXPECT_EQ(form.TheSession().Project->path, dir_.File("two.h4project"));
    // So does one opened, and one that cannot be read does not.
    WriteProject("one.h4project", "one-de.nes");
    window.openAnswers.push_back(dir_.File("one.h4project"));
    form.OpenProject1->trigger();
    EXPECT_EQ(form.TheSession().Project->path, dir_.File("one.h4project"));
    test::WriteFileText(dir_.File("broken.h4project"), "base demo.nes\n");
    window.openAnswers.push_back(dir_.File("broken.h4project"));
    form.OpenProject1->trigger();
    EXPECT_EQ(RecentProjectCaptions(form),
              (std::vector<std::string>{"&1 " + dir_.File("one.h4project"),
                                        "&2 " + dir_.File("two.h4project")}));
    EXPECT_TRUE(form.RecentProjects1->isEnabled());
  }

  test::FormWindow window;
  TForm1 form(&window);
  window.qt = &form.QtWindow();
  ASSERT_EQ(RecentProjectCaptions(form).size(), 2u);
  form.RecentProjects1->actions()[1]->trigger();
  EXPECT_TRUE(window.dialogs.empty()) << "the entry is the answer";
  ASSERT_TRUE(form.TheSession().Project.has_value());
  EXPECT_EQ(form.TheSession().Project->path, dir_.File("two.h4project"));
  EXPECT_EQ(form.TheSession().RomImage.RomPath, dir_.File("two-de.nes"));
  const std::vector<std::string> log = test::LogViewLines(form);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Project '" + dir_.File("two.h4project") +
                            "' opened: the translation goes to '" + dir_.File("two-de.nes") + "'.");
  EXPECT_EQ(RecentProjectCaptions(form),
            (std::vector<std::string>{"&1 " + dir_.File("two.h4project"),
                                      "&2 " + dir_.File("one.h4project")}));

  std::filesystem::remove(dir_.File("one.h4project"));
  form.Log->clear();
  form.RecentProjects1->actions()[1]->trigger();
  EXPECT_EQ(test::LogViewLines(form),
            std::vector<std::string>{"Error: '" + dir_.File("one.h4project") +
                                     "' was not found; it left the recent projects."});
  EXPECT_EQ(RecentProjectCaptions(form),
            std::vector<std::string>{"&1 " + dir_.File("two.h4project")});
  EXPECT_EQ(form.TheSession().Project->path, dir_.File("two.h4project"));
}

}  // namespace
}  // namespace h4
