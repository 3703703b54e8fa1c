// Project > Run in emulator in a real window, with a stand-in emulator (a
// small script) that records its arguments and the bytes it was given: the
// image as it stands in memory, in a private copy, never the user's file;
// the copy gone once the emulator ends or at the window's next start.

#include "ui/emulator_runner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <string>

#include "form_window.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value)
      : name_(name), was_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~ScopedEnv() {
    if (was_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool was_;
  QByteArray old_;
};

class EmulatorRunnerTest : public testing::Test {
 protected:
  EmulatorRunnerTest() : tmp_(MakeFolder(dir_.File("tmp"))), env_("TMPDIR", tmp_), form_(&window_) {
    window_.qt = &form_.QtWindow();
    QSettings().remove(QString::fromLatin1(EmulatorRunner::kSettingKey));
  }
  ~EmulatorRunnerTest() override {
    QSettings().remove(QString::fromLatin1(EmulatorRunner::kSettingKey));
  }

  static std::string MakeFolder(const std::string& path) {
    fs::create_directories(path);
    return path;
  }

  // The stand-in: it writes what it got beside itself, the bytes last.
  std::string StandIn() {
    const std::string path = dir_.File("emulator.sh");
    test::WriteFileText(path,
                        "#!/bin/sh\n"
                        "here=$(dirname \"$0\")\n"
                        "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
                        "stat -c '%a' \"$1\" \"$(dirname \"$1\")\" > \"$here/modes.txt\"\n"
                        "cat \"$1\" > \"$here/bytes.tmp\" && mv \"$here/bytes.tmp\" "
                        "\"$here/bytes.bin\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void OpenDemo() { test::OpenDemoKit(form_, window_, dir_); }

  QAction* Item(const char* name) { return form_.findChild<QAction*>(QString::fromLatin1(name)); }
  std::string LastLog() const {
    return window_.log.Empty() ? std::string() : window_.log.Lines().back();
  }
  std::vector<fs::path> Copies() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(tmp_)) found.push_back(entry.path());
    return found;
  }

  test::TempDir dir_;
  std::string tmp_;
  ScopedEnv env_;
  test::FormWindow window_;
  TForm1 form_;
};

TEST_F(EmulatorRunnerTest, RunsAPrivateCopyOfTheImageAsItStandsAndRemovesIt) {
  OpenDemo();
  const std::vector<std::uint8_t> onDisk = test::ReadFileBytes(dir_.File("demo.nes"));
  // An insertion that is not saved.
  form_.DecodeTextprefilled1->trigger();
  form_.vmText->setPlainText(
      form_.vmText->toPlainText().replace(QStringLiteral("\nBuy\n"), QStringLiteral("\nKaufen\n")));
  window_.saveAnswers.push_back(dir_.File("script.txt"));
  form_.DumpTEXTdatatoafile1->trigger();
  form_.InserttheviewsText1->trigger();
  ASSERT_TRUE(form_.TheSession().RomImage.RomModified);
  const std::vector<std::uint8_t> inMemory = form_.TheSession().RomImage.Buffers->RomData;
  ASSERT_NE(inMemory, onDisk);

  const std::string standIn = StandIn();
  window_.openAnswers.push_back(standIn);
  Item("SetEmulator1")->trigger();
  EXPECT_EQ(LastLog(), "Emulator set: '" + standIn + "'.");

  EXPECT_EQ(Item("RunInEmulator1")->shortcut(), QKeySequence(Qt::Key_F5));
  Item("RunInEmulator1")->trigger();
  ASSERT_EQ(Copies().size(), 1u);
  const std::string copy = (Copies()[0] / "demo.nes").string();
  EXPECT_EQ(LastLog(),
            "Running '" + copy + "' (a copy of the image as it stands) in '" + standIn + "'.");
  QTRY_VERIFY_WITH_TIMEOUT(fs::exists(dir_.File("bytes.bin")), 10000);
  EXPECT_EQ(test::ReadFileBytes(dir_.File("bytes.bin")), inMemory);
  EXPECT_EQ(test::ReadFileString(dir_.File("args.txt")), copy + "\n");
  EXPECT_EQ(test::ReadFileString(dir_.File("modes.txt")), "600\n700\n");
  EXPECT_EQ(test::ReadFileBytes(dir_.File("demo.nes")), onDisk) << "the user's file is left alone";

  // The stand-in has ended: its copy goes, and the Log says so.
  QTRY_VERIFY_WITH_TIMEOUT(Copies().empty(), 10000);
  EXPECT_EQ(LastLog(), "The emulator '" + standIn + "' ended; its copy of the image was removed.");
}

TEST_F(EmulatorRunnerTest, WithoutAnEmulatorTheLogSaysHowToSetOne) {
  OpenDemo();
  const ScopedEnv path("PATH", dir_.File("no-emulators-here"));
  Item("RunInEmulator1")->trigger();
  EXPECT_EQ(LastLog(),
            "Error: No emulator found: none of fceux, nestopia and mednafen is on PATH. Choose "
            "one with Project > Set emulator...");
  EXPECT_TRUE(Copies().empty());

  // A default found on PATH is used.
  fs::create_directories(dir_.File("bin"));
  fs::copy_file(StandIn(), dir_.File("bin/mednafen"));
  const ScopedEnv withOne("PATH", dir_.File("bin"));
  Item("RunInEmulator1")->trigger();
  EXPECT_TRUE(LastLog().ends_with("in '" + dir_.File("bin/mednafen") + "'.")) << LastLog();
  QTRY_VERIFY_WITH_TIMEOUT(Copies().empty(), 10000);

  // A file that is no program is not taken.
  test::WriteFileText(dir_.File("notes.txt"), "");
  window_.openAnswers.push_back(dir_.File("notes.txt"));
  Item("SetEmulator1")->trigger();
  EXPECT_EQ(LastLog(), "Error: '" + dir_.File("notes.txt") + "' is not a program that can be run.");
  EXPECT_FALSE(QSettings().contains(QString::fromLatin1(EmulatorRunner::kSettingKey)));
}

// The open dialog is shared: Set emulator's names the program set (none
// before one is set), never the file the last command opened.
TEST_F(EmulatorRunnerTest, SetEmulatorNamesTheProgramSetNotTheLastFileOpened) {
  OpenDemo();
  window_.openManyAnswers.push_back(std::vector<std::string>{dir_.File("script.txt")});
  form_.InsertTEXTdatatoROM1->trigger();
  const std::string standIn = StandIn();
  window_.openAnswers.push_back(standIn);
  Item("SetEmulator1")->trigger();
  ASSERT_FALSE(window_.dialogs.empty());
  EXPECT_EQ(window_.dialogs.back().setup.title, "Set emulator");
  EXPECT_EQ(window_.dialogs.back().setup.initialDir, "/usr/bin");
  EXPECT_EQ(window_.dialogs.back().setup.fileName, std::optional<std::string>(""));

  window_.openAnswers.push_back(standIn);
  Item("SetEmulator1")->trigger();
  EXPECT_EQ(window_.dialogs.back().setup.initialDir, dir_.path());
  EXPECT_EQ(window_.dialogs.back().setup.fileName, std::optional<std::string>(standIn));
}

TEST_F(EmulatorRunnerTest, NoImageNoRun) {
  Item("RunInEmulator1")->trigger();
  EXPECT_EQ(LastLog(), "Error: No ROM file loaded!");
}

// A copy left by a window that ended before its emulator goes at the next
// start, once no emulator runs it.
TEST_F(EmulatorRunnerTest, ACopyLeftBehindGoesAtTheNextStart) {
  int error = 0;
  const std::optional<EmulatorCopy> left = WriteEmulatorCopy({}, "old.nes", tmp_, error);
  ASSERT_TRUE(left);
  ASSERT_EQ(Copies().size(), 1u);
  TForm1 next(&window_);
  EXPECT_TRUE(Copies().empty());
}

// The program's own start leaves that to the turn after the window's first
// frame, and still does it.
TEST_F(EmulatorRunnerTest, TheProgramsStartRemovesACopyLeftBehind) {
  int error = 0;
  ASSERT_TRUE(WriteEmulatorCopy({}, "old.nes", tmp_, error));
  ASSERT_EQ(Copies().size(), 1u);
  const std::string dump = dir_.File("dump.txt");
  const test::CliResult run = test::RunProgram(
      dir_, "env",
      {"-i", "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + tmp_, "HOME=" + dir_.File("home"),
       "XDG_STATE_HOME=" + dir_.File("state"), "XDG_CONFIG_HOME=" + dir_.File("config"),
       "XDG_DATA_HOME=" + dir_.File("data"), "XDG_RUNTIME_DIR=" + dir_.File("runtime"),
       "ASAN_OPTIONS=detect_leaks=0", "H4TEXT_TEST_DUMP=" + dump, "H4TEXT_TEST_QUIT=yes",
       H4_WINDOW_PATH},
      dir_.path());
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(dump)) << "the start was done";
  EXPECT_TRUE(Copies().empty());
}

}  // namespace
}  // namespace h4
