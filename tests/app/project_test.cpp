// A translation kept apart from its original: the cycle of two days with a
// project (open, decode, insert, save; open again, count, export), the
// original never written, and the line that tells a user without a project
// that the cartridge now holds the translation.

#include "app/project.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "common/file_access.h"
#include "common/hex_digest.h"
#include "common/program.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "patch/export_patch.h"
#include "rom/image_identity.h"
#include "rom/rom_commands.h"
#include "support/bps_apply.h"
#include "support/cycle_fixture.h"
#include "support/ips_apply.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/translation_progress.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

std::string FileText(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

class ProjectTest : public testing::Test {
 protected:
  void SetUp() override {
    original_ = test::SampleBankImage();
    test::WriteFileBytes(base_, original_);
    test::WriteFileText(dir_.File("game.tbl"), test::SampleBankTableFile());
    test::WriteFileText(project_,
                        "# the sample bank, translated\n"
                        "base = cart/game.nes\n"
                        "base-sha1 = " +
                            HexDigest(Sha1WithoutHeader(original_)) +
                            "\n"
                            "table = game.tbl\n"
                            "script = script.txt\n"
                            "output = out/game-de.nes\n");
  }
  // Inserts the script file into the session's image, as Insert TEXT data
  // to ROM does.
  void Insert(Session& session, ScriptedWindow& window) {
    ASSERT_EQ(InsertTextFiles(session.RomImage, session.CharTable, session.PtrListOffset, window,
                              {script_})
                  .result,
              0)
        << testing::PrintToString(window.LogLines());
  }
  TranslationProgress Progress(Session& session) {
    const std::optional<TranslationProgress> progress = MeasureLoadedTranslation(
        session.RomImage, session.CharTable, session.Index(), FileText(script_));
    return progress.value_or(TranslationProgress{});
  }

  test::TempDir dir_;
  const std::string base_ = [this] {
    std::filesystem::create_directories(dir_.File("cart"));
    std::filesystem::create_directories(dir_.File("out"));
    return dir_.File("cart/game.nes");
  }();
  const std::string output_ = dir_.File("out/game-de.nes");
  const std::string project_ = dir_.File("game.h4project");
  const std::string script_ = dir_.File("script.txt");
  Bytes original_;
};

// Day 1 writes the output, never the original; day 2 loads the output, counts
// the translated strings against the original, decodes the original's text
// into the comments, and makes patches that give the output from the
// original, as players' copies are.
TEST_F(ProjectTest, TwoDaysOfWorkCountAndPatchFromTheOriginal) {
  Bytes translated;
  {
    Session session;
    ScriptedWindow window;
    ASSERT_EQ(OpenProject(session, window, project_), 0)
        << testing::PrintToString(window.LogLines());
    EXPECT_EQ(session.RomImage.RomPath, output_);
    ASSERT_TRUE(session.Project);
    EXPECT_EQ(window.LogLines().back(),
              "Project '" + project_ + "' opened: the translation goes to '" + output_ + "'.");
    const std::optional<std::string> decoded =
        DecodeTextCommand(session.RomImage, session.CharTable, window);
    ASSERT_TRUE(decoded);
    test::WriteFileText(script_, test::FillSampleBlocks(*decoded));
    Insert(session, window);
    ASSERT_EQ(SaveRomFile(session.RomImage, window), 0);
    translated = session.RomImage.Buffers->RomData;
    EXPECT_EQ(ReadFileBytes(output_), translated);
    EXPECT_EQ(ReadFileBytes(base_), original_) << "the original is never written";
    EXPECT_EQ(test::FilledSampleImageDifferences(translated), "");
  }
  Session session;
  ScriptedWindow window;
  ASSERT_EQ(OpenProject(session, window, project_), 0);
  EXPECT_EQ(session.RomImage.Buffers->RomData, translated) << "the output is loaded";
  EXPECT_EQ(session.RomImage.RomPath, output_);
  // "BABA" and "ing" are translated; against the image as loaded they would
  // count as not translated (0).
  EXPECT_EQ(Progress(session).translated, 2);
  // The comments still give the original's text.
  const std::optional<std::string> decoded =
      DecodeTextCommand(session.RomImage, session.CharTable, window);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, test::SampleBankTemplateWithTable());

  // The same script inserted again on day 2: the patch still starts from the
  // original and gives exactly the output.
  Insert(session, window);
  for (const PatchFormat format : {PatchFormat::kIps, PatchFormat::kBps}) {
    const std::string patch = dir_.File(format == PatchFormat::kIps ? "de.ips" : "de.bps");
    ASSERT_EQ(ExportPatch(session.RomImage, window, patch, format), 0);
    if (format == PatchFormat::kIps) {
      std::vector<test::IpsRecord> records;
      EXPECT_EQ(test::ApplyIpsPatch(ReadFileBytes(patch), original_, records), translated);
    } else {
      const test::BpsResult applied = test::ApplyBpsPatch(ReadFileBytes(patch), original_);
      EXPECT_EQ(applied.error, "");
      EXPECT_EQ(applied.target, translated);
    }
    EXPECT_NE(FileText(patch + ".sha1").find("  game.nes\n"), std::string::npos);
  }
}

// No write of any kind goes over the original.
TEST_F(ProjectTest, TheOriginalIsNeverWritten) {
  Session session;
  ScriptedWindow window;
  ASSERT_EQ(OpenProject(session, window, project_), 0);
  window = ScriptedWindow();
  const std::string refused = "Error: '" + base_ +
                              "' is the project's original ROM file, which is never written; it "
                              "was not replaced.";
  EXPECT_EQ(SaveRomFileAs(session.RomImage, window, base_), -1);
  EXPECT_EQ(window.LogLines(), (Lines{refused, kProcessCompleted}));
  window = ScriptedWindow();
  EXPECT_EQ(ExportPatch(session.RomImage, window, base_, PatchFormat::kIps), -1);
  EXPECT_EQ(window.LogLines(), (Lines{refused}));
  session.RomImage.RomPath = base_;  // however it came to name it
  window = ScriptedWindow();
  EXPECT_EQ(SaveRomFile(session.RomImage, window), -1);
  EXPECT_EQ(window.LogLines(), (Lines{refused}));
  EXPECT_EQ(ReadFileBytes(base_), original_);
}

TEST_F(ProjectTest, AnotherOriginalIsAWarningNamingBothChecksums) {
  Bytes other = original_;
  other[0x100] ^= 0xFF;
  test::WriteFileBytes(base_, other);
  Session session;
  ScriptedWindow window;
  ASSERT_EQ(OpenProject(session, window, project_), 0);
  const std::string line = "Warning: The original image '" + base_ + "' has the SHA-1 " +
                           HexDigest(Sha1WithoutHeader(other)) +
                           " (without its header), not the project's base-sha1 " +
                           HexDigest(Sha1WithoutHeader(original_)) +
                           ": it is not the image the project was made from; progress and "
                           "patches count from it all the same.";
  const Lines& log = window.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << testing::PrintToString(log);
}

TEST_F(ProjectTest, FaultsOfTheProjectOrItsOriginalOpenNothing) {
  Session session;
  ScriptedWindow window;
  test::WriteFileText(dir_.File("bad.h4project"), "base = cart/game.nes\noutput cart/x.nes\n");
  EXPECT_EQ(OpenProject(session, window, dir_.File("bad.h4project")), -1);
  EXPECT_EQ(window.LogLines().front(),
            "Error: " + dir_.File("bad.h4project") +
                ":2: a line of a project is \"key = value\"; this one has no '='.");
  std::filesystem::remove(base_);
  window = ScriptedWindow();
  EXPECT_EQ(OpenProject(session, window, project_), -1);
  EXPECT_EQ(window.LogLines(), (Lines{"Error: Could not open ROM '" + base_ + "'.",
                                      "       No such file or directory."}));
  EXPECT_FALSE(IsRomLoaded(session.RomImage));
  EXPECT_FALSE(session.Project);
}

// Before the first save there is no output: the image is the original as
// OpenProject read it for its checksum, not a second read of it (which a
// pipe would not give again), and no file at the output's name stands
// behind it, for Save ROM file or the window's watch to compare with.
TEST_F(ProjectTest, WithoutAnOutputTheOriginalIsReadOnce) {
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "the original is a pipe" : "the original is a file");
    std::thread writer;
    if (pipe) {
      std::filesystem::remove(base_);
      ASSERT_EQ(::mkfifo(base_.c_str(), 0600), 0);
      // Open for writing before the project opens; closed once all was read.
      const int fd = ::open(base_.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      writer = std::thread([fd, bytes = original_] {
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
          if (wrote <= 0) break;
          at += static_cast<std::size_t>(wrote);
        }
        for (int left = 1; ::ioctl(fd, FIONREAD, &left) == 0 && left > 0;) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
      });
      LetStreamReadsWait(true);
    }
    Session session;
    ScriptedWindow window;
    const int opened = OpenProject(session, window, project_);
    if (writer.joinable()) writer.join();
    LetStreamReadsWait(false);
    ASSERT_EQ(opened, 0) << testing::PrintToString(window.LogLines());
    const RomImage& rom = session.RomImage;
    EXPECT_EQ(rom.Buffers->RomData, original_);
    ASSERT_NE(OriginalOf(rom), nullptr);
    EXPECT_EQ(OriginalOf(rom)->bytes, original_);
    EXPECT_EQ(rom.RomPath, output_);
    EXPECT_FALSE(rom.DiskStamp.has_value()) << "no file stands behind the output's name";
    EXPECT_FALSE(rom.RomModified);
  }
}

// New project from the open files: the opened image stays the original,
// its unsaved changes go to the output the user chose.
TEST_F(ProjectTest, NewProjectKeepsTheOpenedImageAsTheOriginal) {
  Session session;
  ScriptedWindow window;
  OpenRomFile(session.RomImage, window, base_);
  ASSERT_EQ(LoadTableFileFrom(session.CharTable, window, dir_.File("game.tbl")), 0);
  const std::optional<std::string> decoded =
      DecodeTextCommand(session.RomImage, session.CharTable, window);
  ASSERT_TRUE(decoded);
  test::WriteFileText(script_, test::FillSampleBlocks(*decoded));
  session.TextView.TextPath = script_;
  Insert(session, window);

  const std::string made = dir_.File("new.h4project");
  window = ScriptedWindow();
  window.saveAnswers = {made, base_};
  window.startDir = dir_.path();
  NewProjectCommand(session, window);
  EXPECT_EQ(window.LogLines(),
            (Lines{"Error: '" + base_ +
                   "' is the project's original ROM file, which is never written; it was not "
                   "replaced."}));
  window.saveAnswers = {made, output_};
  window = ScriptedWindow();
  window.saveAnswers = {made, output_};
  window.startDir = dir_.path();
  NewProjectCommand(session, window);
  ASSERT_EQ(window.dialogs.size(), 2u);
  EXPECT_EQ(window.dialogs[1].setup.title, "Save the translated NES file as...");
  EXPECT_EQ(session.RomImage.RomPath, output_);
  EXPECT_TRUE(session.RomImage.RomModified);
  const ProjectRead read = ReadProjectFile(made);
  ASSERT_TRUE(read.project) << testing::PrintToString(read.errorLines);
  EXPECT_EQ(read.project->base, base_);
  EXPECT_EQ(read.project->baseSha1, HexDigest(Sha1WithoutHeader(original_)));
  EXPECT_EQ(read.project->table, dir_.File("game.tbl"));
  EXPECT_EQ(read.project->scripts, Lines{script_});
  EXPECT_EQ(read.project->output, output_);
  ASSERT_EQ(SaveRomFile(session.RomImage, window), 0);
  EXPECT_EQ(ReadFileBytes(base_), original_);
  EXPECT_EQ(ReadFileBytes(output_), session.RomImage.Buffers->RomData);
}

// Without a project, the first save with changes over the file the image
// came from says so, once per file; with a project nothing needs saying.
TEST_F(ProjectTest, SavingOverTheLoadedFileSaysItNowHoldsTheTranslation) {
  Session session;
  ScriptedWindow window;
  OpenRomFile(session.RomImage, window, base_);
  ASSERT_EQ(LoadTableFileFrom(session.CharTable, window, dir_.File("game.tbl")), 0);
  window = ScriptedWindow();
  ASSERT_EQ(SaveRomFile(session.RomImage, window), 0);
  EXPECT_EQ(window.LogLines(), (Lines{"ROM data was saved to 'game.nes'."})) << "no change yet";
  test::WriteFileText(script_, test::FillSampleBlocks(test::SampleBankTemplateWithTable()));
  Insert(session, window);
  for (const bool first : {true, false}) {
    window = ScriptedWindow();
    ASSERT_EQ(SaveRomFile(session.RomImage, window), 0);
    Lines expected = {"ROM data was saved to 'game.nes'."};
    if (first) expected.push_back(NowHoldsTranslationLine(base_));
    EXPECT_EQ(window.LogLines(), expected);
  }

  Session withProject;
  test::WriteFileBytes(base_, original_);
  ASSERT_EQ(OpenProject(withProject, window, project_), 0);
  Insert(withProject, window);
  window = ScriptedWindow();
  ASSERT_EQ(SaveRomFile(withProject.RomImage, window), 0);
  EXPECT_EQ(window.LogLines(), (Lines{"ROM data was saved to 'game-de.nes'."}));
}

}  // namespace
}  // namespace h4
