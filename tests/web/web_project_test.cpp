// The page's projects and Apply patch, natively: a project opened from the
// files the user gives against the window's Open project of the same files
// on disk, its patches applied to the original by an applier of the tests'
// own, and the header question of Apply patch.

#include "web/web_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/project.h"
#include "app/session.h"
#include "common/hex_digest.h"
#include "decode/decode_command.h"
#include "insert/insert_command.h"
#include "patch/export_patch.h"
#include "rom/image_identity.h"
#include "rom/rom_commands.h"
#include "support/cli_runner.h"
#include "support/cycle_fixture.h"
#include "support/ips_apply.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"
#include "translation/translation_progress.h"
#include "web/page_fixture.h"

namespace h4 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

std::string Chars(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

using test::Logged;
using test::Page;

class PageProjectTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.File("cart"));
    std::filesystem::create_directories(dir_.File("out"));
    test::WriteFileBytes(dir_.File("cart/game.nes"), original_);
    test::WriteFileText(dir_.File("game.tbl"), test::SampleBankTableFile());
    // The script: the sample bank's template, filled.
    RomImage rom = LoadedRomImage(original_, dir_.File("cart/game.nes"));
    CharTable table = test::SampleBankTable();
    test::ScriptedWindow window;
    const std::optional<std::string> decoded = DecodeTextCommand(rom, table, window);
    ASSERT_TRUE(decoded);
    script_ = test::FillSampleBlocks(*decoded);
    test::WriteFileText(dir_.File("script.txt"), script_);
    test::WriteFileText(dir_.File("game.h4project"), project_);
  }

  std::vector<std::pair<std::string, std::string>> Given() const {
    return {{"game.nes", Chars(original_)},
            {"game.tbl", test::SampleBankTableFile()},
            {"script.txt", script_}};
  }

  test::TempDir dir_;
  const Bytes original_ = test::SampleBankImage();
  const std::string project_ =
      "base = cart/game.nes\nbase-sha1 = " + HexDigest(Sha1WithoutHeader(original_)) +
      "\ntable = game.tbl\nscript = script.txt\noutput = out/game-de.nes\n";
  std::string script_;
};

// On day 1 (the original alone) and day 2 (the translated image given back
// too) the page holds what the window's Open project holds, counts and
// patches from the original, and names every download after the output.
TEST_F(PageProjectTest, OpensAsTheWindowOpensTheSameFiles) {
  Bytes translated;
  for (const bool day2 : {false, true}) {
    SCOPED_TRACE(day2 ? "day 2" : "day 1");
    Session session;
    test::ScriptedWindow window;
    ASSERT_EQ(h4::OpenProject(session, window, dir_.File("game.h4project")), 0);
    Page page;
    std::vector<std::pair<std::string, std::string>> given = Given();
    if (day2) given.emplace_back("game-de.nes", Chars(translated));
    page.OpenProject(project_, given);

    ASSERT_TRUE(page.session.RomLoaded()) << testing::PrintToString(page.log);
    EXPECT_EQ(*page.session.RomBytes(), session.RomImage.Buffers->RomData);
    EXPECT_EQ(page.session.RomName(), "game-de.nes");
    EXPECT_EQ(page.log.back(), "Success: TEXT data loaded from 'script.txt'.");
    EXPECT_TRUE(Logged(page.log,
                       "Project 'game.h4project' opened: the translation goes to "
                       "'out/game-de.nes'."))
        << testing::PrintToString(page.log);

    page.session.SetTextModified();
    page.Run(PageCommand::kInsert);
    ASSERT_EQ(InsertTextFiles(session.RomImage, session.CharTable, session.PtrListOffset, window,
                              {dir_.File("script.txt")})
                  .result,
              0);
    const Bytes image = *page.session.RomBytes();
    EXPECT_EQ(image, session.RomImage.Buffers->RomData);
    EXPECT_EQ(test::FilledSampleImageDifferences(image), "");
    translated = image;
    // Counted from the original: against the image as loaded on day 2 no
    // string would count.
    const std::optional<TranslationProgress> progress =
        MeasureLoadedTranslation(session.RomImage, session.CharTable, session.Index(), script_);
    ASSERT_TRUE(progress);
    EXPECT_EQ(page.session.Analyze(page.view).progress, TranslationProgressText(*progress));
    EXPECT_EQ(progress->translated, 2);
    // The patch gives the output from the original, as players' copies are.
    const std::optional<Bytes> patch = page.session.Patch(PatchFormat::kIps);
    ASSERT_TRUE(patch);
    std::vector<test::IpsRecord> records;
    EXPECT_EQ(test::ApplyIpsPatch(*patch, original_, records), image);
    // The checksums beside each patch are those the window's Export patch
    // writes beside the same patch.
    const std::string patches = dir_.File(day2 ? "day2" : "day1");
    std::filesystem::create_directories(patches);
    for (const PatchFormat format : {PatchFormat::kIps, PatchFormat::kBps}) {
      const std::string name = format == PatchFormat::kIps ? "game-de.ips" : "game-de.bps";
      const std::string path = patches + "/" + name;
      ASSERT_EQ(ExportPatch(session.RomImage, window, path, format), 0);
      const std::optional<PageProject::Checksums> checksums =
          PageProject::PatchChecksums(page.session, format, name);
      ASSERT_TRUE(checksums) << testing::PrintToString(page.log);
      EXPECT_EQ(checksums->name, name + ".sha1");
      EXPECT_EQ(checksums->text, test::ReadFileString(path + ".sha1"));
    }

    // The window writes the output, which it loads on day 2.
    ASSERT_EQ(SaveRomFile(session.RomImage, window), 0);
    page.Run(PageCommand::kSaveRom);
    const std::vector<PageDownload> downloads = page.session.TakeDownloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].name, "game-de.nes");
  }
}

// A reload opens the project again from what the page stored: its name,
// the output's name and bytes, patches and progress from the original, and
// its glossary's warnings, whether the image came from the original (day 1)
// or from the output given back (day 2).
TEST_F(PageProjectTest, StoredWorkOpensTheProjectAgain) {
  // A glossary term of the first translated string's original, whose
  // agreed translation the translation lacks.
  Page probe;
  probe.OpenProject(project_, Given());
  std::string term;
  for (const StringsListEntry& entry : probe.session.Analyze(probe.view).strings) {
    if (entry.translation.empty()) continue;
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto from = std::find_if(entry.original.begin(), entry.original.end(), letter);
    term.assign(from, std::find_if_not(from, entry.original.end(), letter));
    if (!term.empty()) break;
  }
  ASSERT_FALSE(term.empty());
  const std::string project = project_ + "glossary = terms.csv\n";
  const std::string glossary = "term,translation,note\n" + term + ",Qqq,\n";
  const std::string warning = "the glossary gives '" + term + "' as 'Qqq'";
  const auto glossaryMarks = [&](Page& page) {
    std::size_t count = 0;
    for (const ScriptMark& mark : page.session.Analyze(page.view).marks) {
      count += mark.message.starts_with(warning) ? 1 : 0;
    }
    return count;
  };

  Bytes translated;
  for (const bool day2 : {false, true}) {
    SCOPED_TRACE(day2 ? "day 2" : "day 1");
    Page page;
    std::vector<std::pair<std::string, std::string>> given = Given();
    given.emplace_back("terms.csv", glossary);
    if (day2) given.emplace_back("game-de.nes", Chars(translated));
    page.OpenProject(project, given);
    ASSERT_EQ(PageProject::ProjectName(page.session), "game.h4project");
    ASSERT_GT(glossaryMarks(page), 0u) << testing::PrintToString(page.log);
    if (!day2) {
      page.session.SetTextModified();
      page.Run(PageCommand::kInsert);
      translated = *page.session.RomBytes();
    }

    Page next;
    next.view = page.view;
    next.session.Restore(page.session.Stored());
    EXPECT_EQ(PageProject::ProjectName(next.session), "game.h4project");
    EXPECT_EQ(next.session.RomName(), "game-de.nes");
    EXPECT_EQ(next.session.RomBytes(), page.session.RomBytes());
    EXPECT_EQ(next.session.RomModified(), page.session.RomModified());
    EXPECT_EQ(next.session.Patch(PatchFormat::kIps), page.session.Patch(PatchFormat::kIps));
    EXPECT_EQ(next.session.Analyze(next.view).progress, page.session.Analyze(page.view).progress);
    EXPECT_EQ(glossaryMarks(next), glossaryMarks(page));
    ASSERT_FALSE(next.log.empty());
    EXPECT_TRUE(next.log.back().starts_with(
        "Restored from this browser's storage: project 'game.h4project', 'game-de.nes'"))
        << next.log.back();

    // Another image closes the project: the next reload has none to open.
    next.answers = {YesNoAnswer::kNo, YesNoAnswer::kNo};
    next.Open(PageCommand::kOpenRom, "other.nes", Chars(original_));
    Page after;
    after.session.Restore(next.session.Stored());
    EXPECT_EQ(PageProject::ProjectName(after.session), "");
  }
}

// Without the original nothing opens; the Log names each named file that is
// missing.
TEST_F(PageProjectTest, MissingFilesAreNamedAndWithoutTheOriginalNothingOpens) {
  Page page;
  page.OpenProject(project_, {{"game.tbl", test::SampleBankTableFile()}});
  EXPECT_FALSE(page.session.RomLoaded());
  EXPECT_EQ(page.log,
            (Lines{"Error: The project 'game.h4project' names 'cart/game.nes' (base), which was "
                   "not given with it.",
                   "Warning: The project 'game.h4project' names 'script.txt' (script), which was "
                   "not given with it.",
                   "       Open or drop the project file together with the files it names."}));
}

// A patch that writes into the header waits for Yes; No and Escape change
// nothing.
TEST_F(PageProjectTest, ApplyPatchAsksBeforeTheHeaderChanges) {
  const std::string patch = std::string("PATCH\x00\x00\x04\x00\x01\x08", 11) + "EOF";
  for (const YesNoAnswer answer : {YesNoAnswer::kNo, YesNoAnswer::kCancelled, YesNoAnswer::kYes}) {
    Page page;
    page.Run(PageCommand::kOpenRom, page.session.KeepFile("game.nes", Chars(original_)));
    page.answers.push_back(answer);
    page.Run(PageCommand::kApplyPatch, page.session.KeepFile("header.ips", patch));
    ASSERT_EQ(page.questions.size(), 1u);
    EXPECT_NE(page.questions[0].find("'header.ips'"), std::string::npos) << page.questions[0];
    Bytes expected = original_;
    if (answer == YesNoAnswer::kYes) expected[4] = 0x08;
    EXPECT_EQ(*page.session.RomBytes(), expected);
    EXPECT_EQ(page.session.RomModified(), answer == YesNoAnswer::kYes);
  }
}

}  // namespace
}  // namespace h4
