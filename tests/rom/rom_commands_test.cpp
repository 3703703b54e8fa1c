/*
 * Runs the commands that load and save a ROM image on real files in a temporary folder, with a
 * scripted window answering the dialogs and questions. A test queues its answers, runs a command,
 * then compares the window's records, the RomImage fields and the bytes on disk. Image and window
 * outlive a command, so a test that checks a later step clears the records first and queues new
 * answers after that. Failures come from real conditions, such as a folder in the file's place, or
 * from a file system told to fail at one call. Later tests compare the byte forms with the file
 * forms.
 */
#include "rom/rom_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <ostream>

#include "common/file_system.h"
#include "common/program.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/same_bytes.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

// Byte i is (i * 31 + seed) mod 256, so seed 1 gives 01, 20, 3F, 5E. Because 31 is odd, the values
// repeat only after 256 bytes, and a block that is shifted, cut or swapped with its neighbour's
// bytes shows up in a comparison.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

// The fixture writes the cartridge file but loads nothing: rom_ starts without an image, which
// SaveWithoutImage relies on. Tests call Open when they need one.
class RomCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("game.nes");
    // 0x30010 is 196624 bytes. With seed 1 the first byte on disk is 1, the value that later tests
    // look for when a save must not have happened.
    WriteFileBytes(path_, Pattern(0x30010, 1));
  }

  // Loads `path` through the Open ROM file command.
  void Open(const std::string& path) {
    // The answer has to be queued before the command runs, because the command takes it while it
    // is running. If the image has unsaved changes, the command also asks a question, so a yes/no
    // answer must be queued before this helper is called.
    window_.openAnswers.push_back(path);
    OpenRomFileCommand(rom_, window_);
  }

  // Replaces the whole window, so answers that are still queued go away together with the log,
  // messages, dialogs and questions. Queue new answers after this call, not before it. The image
  // in rom_ keeps its state.
  void ResetRecords() { window_ = ScriptedWindow(); }

  TempDir dir_;
  std::string path_;
  const std::string startDir_ = "/start/dir";
  RomImage rom_;
  ScriptedWindow window_;
};

TEST_F(RomCommandsTest, OpenLoadsTheWholeFileAndLogsItsFullPath) {
  Open(path_);

  ASSERT_EQ(window_.dialogs.size(), 1u);
  const FileDialogSetup& setup = window_.dialogs[0].setup;
  EXPECT_EQ(window_.dialogs[0].kind, ScriptedWindow::DialogKind::kOpenFile);
  EXPECT_EQ(setup.title, "Open the 'HALCYRA 4' NES file.");
  EXPECT_EQ(setup.filter, "Nes file|*.nes");
  EXPECT_EQ(setup.initialDir, startDir_);
  EXPECT_EQ(setup.fileName, std::optional<std::string>(""));

  ASSERT_TRUE(IsRomLoaded(rom_));
  EXPECT_EQ(rom_.RomPath, path_);
  EXPECT_EQ(rom_.RomSize, 0x30010);
  EXPECT_TRUE(test::SameBytes(rom_.Buffers->RomData, ReadFileBytes(path_)));
  // The two buffers are sized differently: for this file of 0x30010 bytes the CPU view has 0x20000
  // entries, while the target marks have one for each byte of the file.
  EXPECT_EQ(rom_.Buffers->CpuView.size(), 0x20000u);
  EXPECT_EQ(rom_.Buffers->TargetMarks.size(), 0x30010u);
  EXPECT_FALSE(rom_.RomModified);
  // The pattern is no iNES file, which the line after the success says.
  EXPECT_EQ(window_.LogLines(), (Lines{"'" + path_ + "' loaded successfully!",
                                       NoInesSignatureLine(path_), kProcessCompleted}));
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(RomCommandsTest, AnyFileSizeLoads) {
  // Size 0 matters most here: an empty file gives a loaded image with no bytes, so whether an
  // image is loaded cannot be told from its size. Each pass loads over the image of the pass
  // before, which is unmodified and so raises no question.
  for (std::size_t size : {0u, 1u, 16u, 0x1234u}) {
    SCOPED_TRACE(size);
    const std::string small = dir_.File("small.nes");
    WriteFileBytes(small, Pattern(size, 7));
    Open(small);
    ASSERT_TRUE(IsRomLoaded(rom_));
    EXPECT_EQ(rom_.RomSize, static_cast<std::int32_t>(size));
    EXPECT_EQ(rom_.Buffers->RomData, Pattern(size, 7));
  }
}

// A file that does not begin as an iNES file is still loaded, whole, and
// the Log says what it may be.
TEST_F(RomCommandsTest, FileWithoutTheInesSignatureLoadsWithAWarning) {
  struct Case {
    const char* name;
    std::string start;
    bool warned;
  };
  // The strings with zero bytes in them are built with an explicit length, since a plain literal
  // would end at its first zero. The cartridge row would otherwise lose its sixth byte, and the
  // picture row would stop after 8 of its 16.
  const Case cases[] = {
      {"cartridge", std::string("NES\x1A\x10\x00", 6), false},
      {"picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), true},
      {"script", ".START-TEXT = $F000\r\n", true},
      {"lower case", std::string("nes\x1A", 4), true},
      {"signature cut short", "NES", true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("picked.nes");
    std::vector<std::uint8_t> bytes(c.start.begin(), c.start.end());
    // Padding changes what "signature cut short" means: "NES" becomes 4E 45 53 5A, so the file is
    // long enough and it is the fourth byte, 5A instead of 1A, that brings the warning. The empty
    // case is left at zero bytes to cover a file too short to hold a signature.
    if (!c.start.empty()) bytes.resize(0x200, 0x5A);
    WriteFileBytes(path, bytes);
    ResetRecords();
    Open(path);
    ASSERT_TRUE(IsRomLoaded(rom_));
    EXPECT_EQ(rom_.Buffers->RomData, bytes);
    Lines expected = {"'" + path + "' loaded successfully!"};
    if (c.warned) expected.push_back(NoInesSignatureLine(path));
    expected.push_back(kProcessCompleted);
    EXPECT_EQ(window_.LogLines(), expected);
  }
  // The loop builds its expected lines with NoInesSignatureLine itself and would not notice a
  // change in the wording, so the text is spelled out once here.
  EXPECT_EQ(NoInesSignatureLine("/w/a.png"),
            "Warning: '/w/a.png' does not begin with the iNES signature (\"NES\" and 1A): it "
            "may not be a cartridge image.");
}

TEST_F(RomCommandsTest, LoadAndUnchangedSaveWritesAnIdenticalFile) {
  const std::vector<std::uint8_t> original = ReadFileBytes(path_);
  Open(path_);
  ResetRecords();

  // The image is unmodified, yet the command still asks and, on Yes, still saves. RomModified does
  // not decide whether Save ROM file runs.
  window_.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom_, window_);

  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, "Save data back to the ROM file?");
  EXPECT_EQ(window_.questions[0].caption, "Save ROM data...");
  // The file name alone, not the full path.
  EXPECT_EQ(window_.LogLines(), (Lines{"ROM data was saved to 'game.nes'.", kProcessCompleted}));
  EXPECT_EQ(ReadFileBytes(path_), original);
}

TEST_F(RomCommandsTest, SaveWritesChangedBytesAndClearsTheFlag) {
  Open(path_);
  // The pattern holds 0x24 at this offset (0x7D * 31 + 1 = 3876, which is 0x24 mod 256), so 0x42
  // is a real change. The expected file below differs from the pattern in this one byte, which
  // also shows that the offset in memory is the offset in the file.
  rom_.Buffers->RomData[0x2F07D] = 0x42;
  rom_.RomModified = true;

  window_.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom_, window_);

  std::vector<std::uint8_t> expected = Pattern(0x30010, 1);
  expected[0x2F07D] = 0x42;
  EXPECT_EQ(ReadFileBytes(path_), expected);
  EXPECT_FALSE(rom_.RomModified);
}

// A No still ends with the completed line, but the flag has to stay set: it is what makes the next
// Open ROM file offer the changes again.
TEST_F(RomCommandsTest, SaveAnsweredNoChangesNothing) {
  Open(path_);
  rom_.Buffers->RomData[5] ^= 0xFF;
  rom_.RomModified = true;
  ResetRecords();

  window_.yesNoAnswers.push_back(false);
  SaveRomFileCommand(rom_, window_);

  EXPECT_EQ(window_.LogLines(), (Lines{kProcessCompleted}));
  EXPECT_EQ(ReadFileBytes(path_), Pattern(0x30010, 1));
  EXPECT_TRUE(rom_.RomModified);
}

TEST_F(RomCommandsTest, SaveWithoutImage) {
  SaveRomFileCommand(rom_, window_);
  EXPECT_EQ(window_.LogLines(), (Lines{"Error: No ROM file loaded!"}));
  EXPECT_TRUE(window_.questions.empty());
  // Called directly without an image, SaveRomFile returns 0 and logs nothing. So 0 does not prove
  // that a file was written, and the error line comes from the command. The log still holds the
  // one line from the call above.
  EXPECT_EQ(SaveRomFile(rom_, window_), 0);
  EXPECT_EQ(window_.log.Size(), 1u);
}

TEST_F(RomCommandsTest, CancelledOpenKeepsEverything) {
  Open(path_);
  rom_.RomModified = true;
  ResetRecords();

  // No answer stands for a dialog closed without a choice. The image has unsaved changes, yet no
  // question is recorded: the command asks about them after a file has been picked, not before.
  window_.openAnswers.push_back(std::nullopt);
  OpenRomFileCommand(rom_, window_);

  EXPECT_TRUE(IsRomLoaded(rom_));
  EXPECT_EQ(rom_.RomPath, path_);
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(RomCommandsTest, FailedOpenLeavesNoImage) {
  Open(path_);
  ResetRecords();
  // A folder opens for reading on some systems but never reads whole; a
  // missing file does not open at all. All fail the same way; the message
  // names no file, so the Log says which and why.
  const std::string folder = dir_.File("folder.nes");
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    std::string reason;
  };
  // The long name has 304 characters, above the 255 that common Linux file systems allow for one
  // name. The last case uses the cartridge file as if it were a folder.
  for (const Case& c :
       {Case{dir_.File("missing.nes"), "       No such file or directory."},
        Case{folder, "       Is a directory."},
        Case{dir_.File(std::string(300, 'L') + ".nes"), "       File name too long."},
        Case{path_ + "/game.nes", "       Not a directory."}}) {
    const std::string& bad = c.path;
    SCOPED_TRACE(bad);
    // Loads a good image again in each pass, so that the failed open has something to drop.
    // Without it, the later passes would start with no image and prove nothing.
    Open(path_);
    ResetRecords();
    Open(bad);
    EXPECT_EQ(window_.messages, (Lines{"Error: Could not open ROM file."}));
    EXPECT_EQ(window_.LogLines(), (Lines{"       '" + bad + "'", c.reason}));
    EXPECT_FALSE(IsRomLoaded(rom_));
    EXPECT_FALSE(rom_.Buffers.has_value());
    // The path of the failed file replaces the old one even though no image is left. RomPath alone
    // therefore does not tell that an image is loaded.
    EXPECT_EQ(rom_.RomPath, bad);

    ResetRecords();
    SaveRomFileCommand(rom_, window_);
    EXPECT_EQ(window_.LogLines(), (Lines{"Error: No ROM file loaded!"}));
    ResetRecords();
  }
}

TEST_F(RomCommandsTest, SaveToPathThatCannotBeOpenedKeepsTheFlag) {
  Open(path_);
  rom_.RomModified = true;
  ResetRecords();
  // Even root cannot open a folder for writing.
  std::filesystem::remove(path_);
  // A folder under the cartridge's name makes the open fail with EISDIR, while the image in memory
  // stays loaded. The flag must survive this, or the changes would no longer be offered for
  // saving.
  std::filesystem::create_directory(path_);

  window_.yesNoAnswers.push_back(true);
  SaveRomFileCommand(rom_, window_);

  EXPECT_EQ(window_.LogLines(), (Lines{"Error: Could not open ROM '" + path_ + "'.",
                                       "       Is a directory.", kProcessCompleted}));
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_EQ(SaveRomFile(rom_, window_), -1);
}

TEST_F(RomCommandsTest, SaveFailingPartWayLeavesTheFileIntact) {
  Open(path_);
  // Each byte becomes 0xEE, so even a partly written cartridge file would differ from the pattern
  // checked at the end.
  rom_.Buffers->RomData.assign(rom_.Buffers->RomData.size(), 0xEE);
  rom_.RomModified = true;
  ResetRecords();

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead, and that is the reason expected in the log.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 0x8000 is 32768 bytes of the 196624 to be written, so the save gets under way and then fails.
  // Only the soft limit is lowered, which lets the saved value be set again without special
  // rights.
  small.rlim_cur = 0x8000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so nothing but the save runs under it. Limit and signal
  // handler are put back before the checks, which may print and which read files.
  const int result = SaveRomFile(rom_, window_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(window_.LogLines(),
            (Lines{"Error: Could not write ROM '" + path_ + "'.", "       File too large."}));
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_EQ(ReadFileBytes(path_), Pattern(0x30010, 1));
}

// A save that fails at one file-system call: the error line, the system's
// reason, the file as it was, RomModified still set.
struct SaveFailure {
  const char* name;
  // The file-system call that is made to fail, with the errno in the next field.
  test::FsCall call;
  int error;
  // Whether the cartridge file exists before the save (companion's -o).
  bool existing;
  // Ends with the opening quote; the test appends RomPath and "'." to it. "Could not open" and
  // "Could not write" are told apart here, because the same call can lead to either, depending on
  // whether the file existed.
  std::string errorStart;  // the error line up to the full path
  std::string reasonLine;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SaveFailure. Without it, a failing case would be printed as raw bytes.
void PrintTo(const SaveFailure& c, std::ostream* os) {
  *os << c.name << " (errno " << c.error
      << (c.existing ? ", over an existing file)" : ", a new file)");
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base beside the one from RomCommandsTest.
class SaveRomFileFailure : public RomCommandsTest,
                           public testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveRomFileFailure, LogsTheReasonAndLeavesTheFile) {
  const SaveFailure& c = GetParam();
  Open(path_);
  rom_.Buffers->RomData.assign(rom_.Buffers->RomData.size(), 0xEE);
  rom_.RomModified = true;
  // The image still comes from game.nes; pointing RomPath at a name that does not exist turns the
  // save into the creation of a new file.
  if (!c.existing) rom_.RomPath = dir_.File("new.nes");
  ResetRecords();

  // The failing file system is in force just for the inner block, so the checks below are made
  // outside it. The result starts at 0 so that the -1 has to come from the save.
  test::FailingFileSystem fs(c.call, c.error);
  int result = 0;
  {
    const ScopedFileSystem scoped(fs);
    result = SaveRomFile(rom_, window_);
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(window_.LogLines(), (Lines{c.errorStart + rom_.RomPath + "'.", c.reasonLine}));
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_EQ(ReadFileBytes(path_), Pattern(0x30010, 1));
  // The one entry is game.nes. A temporary file left by the failed save, or a new.nes begun and
  // not finished, would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "a file was left beside the cartridge";
}

TEST_F(RomCommandsTest, SaveWhoseFolderCannotBeFlushedIsDoneWithAWarning) {
  Open(path_);
  rom_.Buffers->RomData.assign(rom_.Buffers->RomData.size(), 0xEE);
  rom_.RomModified = true;
  ResetRecords();

  // When the folder flush fails, the new content is already in place under the cartridge's name.
  // The save therefore returns 0 and clears the flag, and the failure is just a warning after the
  // saved line.
  test::FailingFileSystem fs(test::FsCall::kFsyncFolder, EIO);
  int result = -1;
  {
    const ScopedFileSystem scoped(fs);
    result = SaveRomFile(rom_, window_);
  }
  // Guards the test itself: if the save never reached the folder flush, there would be no failure
  // to report.
  EXPECT_TRUE(fs.failed);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(
      window_.LogLines(),
      (Lines{"ROM data was saved to 'game.nes'.",
             "Warning: '" + path_ + "' was saved, but its folder could not be flushed to disk.",
             "       Input/output error.", NowHoldsTranslationLine(path_)}));
  EXPECT_FALSE(rom_.RomModified);
  EXPECT_EQ(ReadFileBytes(path_), rom_.Buffers->RomData);
}

// The cartridge's other name keeps the old image: Save ROM file says so.
TEST_F(RomCommandsTest, SaveThatSplitsAHardLinkSaysSo) {
  Open(path_);
  const std::vector<std::uint8_t> old = rom_.Buffers->RomData;
  const std::string backup = path_ + ".bak";
  // Both names now lead to one file, hence the 2 in the warning, which counts the cartridge's own
  // name too. The save puts a new file under path_, so the backup name still leads to the old
  // bytes.
  ASSERT_EQ(::link(path_.c_str(), backup.c_str()), 0);
  rom_.Buffers->RomData.assign(rom_.Buffers->RomData.size(), 0xEE);
  ResetRecords();
  EXPECT_EQ(SaveRomFile(rom_, window_), 0);
  EXPECT_EQ(window_.LogLines(),
            (Lines{"ROM data was saved to 'game.nes'.",
                   "Warning: '" + path_ +
                       "' had 2 hard links: it was saved as a new file, and the other link "
                       "keeps the old content.",
                   NowHoldsTranslationLine(path_)}));
  EXPECT_EQ(ReadFileBytes(path_), rom_.Buffers->RomData);
  EXPECT_EQ(ReadFileBytes(backup), old);
}

// A temporary file that cannot be made with EACCES reads "Could not write" when the cartridge
// exists, but "Could not open" when it would be new. The folder flush has no row here because a
// save that fails there counts as done.
INSTANTIATE_TEST_SUITE_P(
    Calls, SaveRomFileFailure,
    testing::Values(SaveFailure{"ReadOnlyFile", test::FsCall::kOpenTarget, EACCES, true,
                                "Error: Could not open ROM '", "       Permission denied."},
                    SaveFailure{"FolderTakesNoNewFile", test::FsCall::kMakeTemp, EACCES, true,
                                "Error: Could not write ROM '", "       Permission denied."},
                    SaveFailure{"NoFreeInodes", test::FsCall::kMakeTemp, ENOSPC, true,
                                "Error: Could not write ROM '", "       No space left on device."},
                    SaveFailure{"NewFileInAFolderThatTakesNone", test::FsCall::kMakeTemp, EACCES,
                                false, "Error: Could not open ROM '", "       Permission denied."},
                    SaveFailure{"DiskFull", test::FsCall::kWrite, ENOSPC, true,
                                "Error: Could not write ROM '", "       No space left on device."},
                    SaveFailure{"DiskFullForANewFile", test::FsCall::kWrite, ENOSPC, false,
                                "Error: Could not write ROM '", "       No space left on device."},
                    SaveFailure{"Flush", test::FsCall::kFsync, EIO, true,
                                "Error: Could not write ROM '", "       Input/output error."},
                    SaveFailure{"Rename", test::FsCall::kRename, EXDEV, true,
                                "Error: Could not write ROM '",
                                "       Invalid cross-device link."}),
    test::CaseName());

TEST_F(RomCommandsTest, OpeningOverUnsavedChangesAsksFirst) {
  const std::string other = dir_.File("other.nes");
  WriteFileBytes(other, Pattern(100, 9));

  struct Case {
    bool answer;
    std::uint8_t expectedFirstByte;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 0x99}}) {
    SCOPED_TRACE(c.answer);
    // Puts the original bytes back so that each pass stands alone. A first byte of 1 then means
    // the changes were dropped, and 0x99 that they were saved before the other file was loaded.
    WriteFileBytes(path_, Pattern(0x30010, 1));
    Open(path_);
    rom_.Buffers->RomData[0] = 0x99;
    rom_.RomModified = true;
    ResetRecords();

    window_.yesNoAnswers.push_back(c.answer);
    Open(other);

    ASSERT_EQ(window_.questions.size(), 1u);
    EXPECT_EQ(window_.questions[0].text, "ROM data modified. Save data back to the ROM file?");
    EXPECT_EQ(window_.questions[0].caption, "Save modified ROM data...");
    EXPECT_EQ(ReadFileBytes(path_)[0], c.expectedFirstByte);
    EXPECT_EQ(rom_.RomPath, other);
    EXPECT_EQ(rom_.Buffers->RomData, Pattern(100, 9));
    EXPECT_FALSE(rom_.RomModified);
  }
}

// Escape at the question cancels the load: the image, its changes and its
// file stay as they were, and nothing is logged. A Yes whose save fails
// cancels the load too, after the save's own lines.
TEST_F(RomCommandsTest, OpeningOverUnsavedChangesEscapeCancelsTheLoad) {
  const std::string other = dir_.File("other.nes");
  WriteFileBytes(other, Pattern(100, 9));
  Open(path_);
  rom_.Buffers->RomData[0] = 0x99;
  rom_.RomModified = true;
  ResetRecords();

  window_.yesNoAnswers.push_back(ScriptedWindow::Reply::kEscape);
  Open(other);

  ASSERT_EQ(window_.questions.size(), 1u);
  // Here Escape is a third answer beside Yes and No. A No would go on to load the other file and
  // lose the changes, so the two must not be merged.
  EXPECT_EQ(window_.questions[0].escape, EscapeAnswers::kCancelled);
  EXPECT_EQ(rom_.RomPath, path_);
  ASSERT_TRUE(IsRomLoaded(rom_));
  EXPECT_EQ(rom_.Buffers->RomData[0], 0x99);
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_EQ(ReadFileBytes(path_), Pattern(0x30010, 1));
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_TRUE(window_.messages.empty());

  // The next open asks again; a Yes whose save fails loads nothing.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  // The records are not cleared since the first attempt, so two questions are expected below: one
  // from the Escape and one from this Yes.
  window_.yesNoAnswers.push_back(true);
  Open(other);
  EXPECT_EQ(window_.questions.size(), 2u);
  EXPECT_EQ(window_.LogLines(),
            (Lines{"Error: Could not open ROM '" + path_ + "'.", "       Is a directory."}));
  EXPECT_EQ(rom_.RomPath, path_);
  ASSERT_TRUE(IsRomLoaded(rom_));
  EXPECT_EQ(rom_.Buffers->RomData[0], 0x99);
  EXPECT_TRUE(rom_.RomModified);
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(RomCommandsTest, SaveRomFileQuestionEscapeIsNo) {
  Open(path_);
  rom_.Buffers->RomData[0] = 0x99;
  ResetRecords();
  window_.yesNoAnswers.push_back(ScriptedWindow::Reply::kEscape);
  SaveRomFileCommand(rom_, window_);
  ASSERT_EQ(window_.questions.size(), 1u);
  EXPECT_EQ(window_.questions[0].text, "Save data back to the ROM file?");
  // This question guards nothing that could be lost, so Escape counts as No: the command still
  // logs its completed line, unlike the cancelled load above, which logs nothing.
  EXPECT_EQ(window_.questions[0].escape, EscapeAnswers::kNo);
  EXPECT_EQ(window_.LogLines(), (Lines{kProcessCompleted}));
  EXPECT_EQ(ReadFileBytes(path_), Pattern(0x30010, 1));
}

TEST_F(RomCommandsTest, OpeningWithoutChangesAsksNothing) {
  Open(path_);
  Open(path_);
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(IsRomLoaded(rom_));
}

TEST_F(RomCommandsTest, AfterAFailedLoadThereIsNothingLeftToOfferToSave) {
  Open(path_);
  rom_.RomModified = true;
  // Answers the question raised by the flag set above, so that the load goes on to fail on the
  // missing file.
  window_.yesNoAnswers.push_back(false);
  Open(dir_.File("missing.nes"));
  ASSERT_FALSE(IsRomLoaded(rom_));
  ASSERT_TRUE(rom_.RomModified);
  ResetRecords();

  // The failed load dropped the image but left RomModified set. The question must therefore depend
  // on a loaded image as well as on the flag; no answer is queued for it here.
  Open(path_);
  EXPECT_TRUE(window_.questions.empty()) << "a Yes could not save anything";
  EXPECT_TRUE(IsRomLoaded(rom_));
}

TEST(RomImage, FreeRomBuffersKeepsPathSizeAndFlag) {
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(10), "/x.nes");
  rom.RomModified = true;
  EXPECT_TRUE(IsRomLoaded(rom));
  // Only the buffers go. The size stays at 10 and the flag stays set, so code that wants to know
  // about an image has to ask IsRomLoaded.
  FreeRomBuffers(rom);
  EXPECT_FALSE(IsRomLoaded(rom));
  EXPECT_EQ(rom.RomPath, "/x.nes");
  EXPECT_EQ(rom.RomSize, 10);
  EXPECT_TRUE(rom.RomModified);
  FreeRomBuffers(rom);  // releasing twice is harmless
  EXPECT_FALSE(rom.Buffers.has_value());
}

TEST(RomImage, FileSizeOfKeepsThePosition) {
  TempDir dir;
  const std::string path = dir.File("f.bin");
  WriteFileBytes(path, Pattern(1000, 0));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Starts from 123, neither end of the file, so that a position left at the start or at the end
  // would be noticed.
  ASSERT_EQ(std::fseek(file, 123, SEEK_SET), 0);
  EXPECT_EQ(FileSizeOf(file), 1000);
  EXPECT_EQ(std::ftell(file), 123);
  std::fclose(file);
}

// An image handed over as bytes (a file a page was given) loads and logs as
// the same bytes read from a file of that name, and its loaded bytes are
// recorded for patches; saved elsewhere, it logs the saved line and counts as
// saved.
TEST(OpenRomBytes, IsTheFileFormForTheSameBytes) {
  std::vector<std::uint8_t> ines(0x4010, 0x5A);
  ines[0] = 'N';
  ines[1] = 'E';
  ines[2] = 'S';
  ines[3] = 0x1A;
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"an iNES image", ines},
      {"no iNES signature", std::vector<std::uint8_t>(0x100, 0x11)},
      {"empty", {}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    const std::string path = dir.File("game.nes");
    test::WriteFileBytes(path, bytes);
    RomImage fromFile;
    RomImage fromBytes;
    test::ScriptedWindow fileWindow;
    test::ScriptedWindow bytesWindow;
    // Both forms get the same path, since the log lines contain it and are compared as they are.
    // Each has its own window to keep the records apart.
    OpenRomFile(fromFile, fileWindow, path);
    OpenRomBytes(fromBytes, bytesWindow, path, bytes);
    EXPECT_EQ(bytesWindow.LogLines(), fileWindow.LogLines());
    EXPECT_EQ(bytesWindow.messages, fileWindow.messages);
    ASSERT_EQ(IsRomLoaded(fromBytes), IsRomLoaded(fromFile));
    if (!IsRomLoaded(fromFile)) continue;
    EXPECT_EQ(fromBytes.Buffers->RomData, fromFile.Buffers->RomData);
    EXPECT_EQ(fromBytes.RomPath, path);
    EXPECT_FALSE(fromBytes.RomModified);
    EXPECT_EQ(fromBytes.Buffers->Loaded.Rebuild(fromBytes.Buffers->RomData), bytes);

    // Set by hand, because a fresh load leaves the flag clear and the last check would then pass
    // without the call having done anything.
    fromBytes.RomModified = true;
    bytesWindow.log.Clear();
    RomFileSavedElsewhere(fromBytes, bytesWindow, "game (2).nes");
    EXPECT_EQ(bytesWindow.LogLines(),
              std::vector<std::string>{"ROM data was saved to 'game (2).nes'."});
    EXPECT_FALSE(fromBytes.RomModified);
  }
}

// Save ROM file as... to a file the caller writes (a page's download): the
// lines and the image's state of the same save to a file of that name, and
// the bytes that save writes.
TEST(SaveRomBytesAs, IsTheFileFormForTheSameBytes) {
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "an image" : "no image");
    TempDir dir;
    const std::string source = dir.File("game.nes");
    WriteFileBytes(source, Pattern(0x4010, 3));
    const std::string target = dir.File("saved.nes");
    RomImage toFile;
    RomImage toBytes;
    ScriptedWindow fileWindow;
    ScriptedWindow bytesWindow;
    if (loaded) {
      OpenRomFile(toFile, fileWindow, source);
      OpenRomFile(toBytes, bytesWindow, source);
      for (RomImage* rom : {&toFile, &toBytes}) {
        // KeepBefore has to come before the write, while the old byte is still there to be kept.
        // At 0x20 the pattern holds 0xE3, which the next line turns into 0x1C.
        rom->Buffers->Loaded.KeepBefore(rom->Buffers->RomData, 0x20, 0x21);
        rom->Buffers->RomData[0x20] ^= 0xFF;
        rom->RomModified = true;
      }
      fileWindow.log.Clear();
      bytesWindow.log.Clear();
    }
    const int written = SaveRomFileAs(toFile, fileWindow, target);
    const std::optional<std::vector<std::uint8_t>> bytes =
        SaveRomBytesAs(toBytes, bytesWindow, target);
    EXPECT_EQ(bytesWindow.LogLines(), fileWindow.LogLines());
    EXPECT_TRUE(bytesWindow.questions.empty());
    ASSERT_EQ(bytes.has_value(), written == 0);
    // Without an image SaveRomFileAs returns something other than 0, whereas SaveRomFile returns
    // 0. The byte form returns no value in that case.
    EXPECT_EQ(written == 0, loaded);
    if (!bytes) continue;
    EXPECT_EQ(*bytes, ReadFileBytes(target));
    EXPECT_EQ(toBytes.RomPath, toFile.RomPath);
    EXPECT_FALSE(toBytes.RomModified);
    EXPECT_FALSE(toBytes.DiskStamp.has_value()) << "no file stands behind the name";
  }
}

// Unsaved changes are offered for saving first, as by Open ROM file: a
// cancelled question keeps the image.
TEST(OpenRomBytes, AsksBeforeUnsavedChangesAreLost) {
  RomImage rom = LoadedRomImage(std::vector<std::uint8_t>(0x100, 1), "old.nes");
  rom.RomModified = true;
  test::ScriptedWindow window;
  // Escape ends the call before anything is saved or loaded, so old.nes need not exist on disk.
  window.yesNoAnswers.push_back(test::ScriptedWindow::Reply::kEscape);
  OpenRomBytes(rom, window, "new.nes", std::vector<std::uint8_t>(0x100, 2));
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].text, "ROM data modified. Save data back to the ROM file?");
  EXPECT_EQ(rom.RomPath, "old.nes");
  EXPECT_EQ(rom.Buffers->RomData, std::vector<std::uint8_t>(0x100, 1));
}

}  // namespace
}  // namespace h4
