/*
 * Checks how the text view's bytes are saved to a file, and what the window's log, the dialogs and
 * the disk show afterwards. Most tests call the fixture's Save, which queues one dialog answer and
 * runs the command, then compare exact log lines and file contents. The tests tell apart a save
 * that returns 0, one that is cancelled or refused with -1, and a failed write that throws
 * std::runtime_error. Two parameterised suites build on the fixture, one for byte contents and one
 * for failures injected at a chosen file-system call. The last test runs the file form and the
 * in-memory form side by side.
 */
#include "app/save_text_data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "common/file_system.h"
#include "support/case_name.h"
#include "support/failing_file_system.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadFileBytes;
using test::ScriptedWindow;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;

// Goes by the string's length, so embedded zero bytes are kept, and a negative char wraps to its
// unsigned value: '\xFF' becomes 255.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

class SaveTextDataTest : public testing::Test {
 protected:
  // The image gets a path in the temporary folder, but no file is put there. Tests that expect the
  // folder to be empty after a save rely on this, and a test that needs the image on disk writes
  // it itself.
  void SetUp() override {
    rom_ = LoadedRomImage(std::vector<std::uint8_t>(16, 0), dir_.File("game.nes"));
  }

  // Runs the command with `answer` as the save dialog's answer; its result.
  int Save(const std::optional<std::string>& answer, const TextViewBytes& text) {
    // The answer has to be queued before the command runs, because the command asks the window for
    // it; nullopt plays a cancelled dialog.
    window_.saveAnswers.push_back(answer);
    window_.startDir = startDir_;
    return SaveTextDataCommand(rom_, CharTable(), window_, text);
  }

  TempDir dir_;
  // Only handed to the window and compared with the dialog's initial folder, so it need not exist.
  const std::string startDir_ = "/where/the/program/started";
  RomImage rom_;
  ScriptedWindow window_;
};

// The second pass sets a path on an image without data, which must still count as not loaded. The
// window has no answers queued, and the empty dialog list shows that the check comes before the
// question.
TEST_F(SaveTextDataTest, WithoutAnImageLogsAndAsksNothingWhateverTheViewHolds) {
  for (bool pathOnly : {false, true}) {
    SCOPED_TRACE(pathOnly);
    RomImage rom;
    if (pathOnly) rom.RomPath = dir_.File("failed.nes");
    ScriptedWindow window;
    EXPECT_EQ(SaveTextDataCommand(rom, CharTable(), window, std::string("script text\r\n")), -1);
    EXPECT_EQ(window.LogLines(), (Lines{"Error: ROM file not loaded."}));
    EXPECT_TRUE(window.dialogs.empty());
  }
}

TEST_F(SaveTextDataTest, SetsUpTheSaveDialogTheSameWayEachTime) {
  // The first save goes to a folder other than startDir_, so the second dialog would show it if
  // the last used folder were remembered.
  const std::string elsewhere = dir_.File("elsewhere.txt");
  EXPECT_EQ(Save(elsewhere, std::string("a")), 0);
  EXPECT_EQ(Save(std::nullopt, std::string("b")), -1) << "cancelled";

  ASSERT_EQ(window_.dialogs.size(), 2u);
  for (const ScriptedWindow::Dialog& dialog : window_.dialogs) {
    EXPECT_EQ(dialog.kind, ScriptedWindow::DialogKind::kSaveFile);
    EXPECT_EQ(dialog.setup.title, "Text file to DUMP text data to...");
    EXPECT_EQ(dialog.setup.filter, "All files|*.*");
    EXPECT_EQ(dialog.setup.initialDir, startDir_);
    // The file name must be present and empty, which differs from an optional holding nothing.
    EXPECT_EQ(dialog.setup.fileName, std::optional<std::string>(""));
  }
}

TEST_F(SaveTextDataTest, CancelledDialogDoesNothing) {
  Save(std::nullopt, std::string("text"));
  EXPECT_TRUE(window_.LogLines().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

struct WriteCase {
  const char* name;
  std::string text;
  // Without a value there is no file beforehand, which is a different case from a file that is
  // empty.
  std::optional<std::string> existing;  // content of the file before the save
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter. It prints
// the size and not the text, since a case may hold unprintable bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name << " (" << c.text.size() << " bytes"
      << (c.existing ? ", over an existing file)" : ")");
}

std::string EveryByte() {
  std::string all;
  // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
  // The result includes zero, CR and LF, so a save that stops at a zero byte or translates line
  // ends is caught.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

class SaveTextDataWrites : public SaveTextDataTest,
                           public testing::WithParamInterface<WriteCase> {};

TEST_P(SaveTextDataWrites, WritesExactlyTheViewsBytes) {
  const WriteCase& c = GetParam();
  const std::string path = dir_.File("script.txt");
  if (c.existing) WriteFileBytes(path, Bytes(*c.existing));

  Save(path, c.text);

  EXPECT_EQ(window_.LogLines(), (Lines{"Success: TEXT data saved to '" + path + "'."}));
  EXPECT_TRUE(window_.questions.empty()) << "an existing file is replaced without a question";
  const std::vector<std::uint8_t> written = ReadFileBytes(path);
  const std::vector<std::uint8_t> expected = Bytes(c.text);
  // The sizes must match before the loop, which indexes both vectors by the expected length.
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Comparing byte by byte lets a failure name its offset in hex, so index 16 reads 0x10. The
    // int{} conversions make the stream print numbers where it would print characters.
    EXPECT_EQ(written[i], expected[i]) << std::hex << "at offset 0x" << i << ": 0x"
                                       << int{written[i]} << " instead of 0x" << int{expected[i]};
  }
}

// The replaced file is 5000 bytes and the new text 5, so an overwrite without truncation would
// leave 4995 old bytes behind and fail the size check.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTextDataWrites,
    testing::Values(WriteCase{"EmptyViewGivesAnEmptyFile", "", std::nullopt},
                    WriteCase{"CrLfLinesKeptAsTheyAre", ".TEXT\r\n\r\n.ENDT\r\n\r\n\r\n",
                              std::nullopt},
                    WriteCase{"EveryByteValue", EveryByte(), std::nullopt},
                    WriteCase{"LongerFileReplacedWhole", "short", std::string(5000, 'x')},
                    WriteCase{"EmptyViewEmptiesAnExistingFile", "", std::string("old script\r\n")}),
    test::CaseName());

TEST_F(SaveTextDataTest, ACharacterThatIsNoByteWritesNothing) {
  const std::string existing = dir_.File("existing.txt");
  WriteFileBytes(existing, Bytes("keep me"));
  const std::string fresh = dir_.File("fresh.txt");

  // The view hands over nullopt in place of bytes. One save aims at an existing file and one at a
  // new name, because the error must neither empty the first nor create the second.
  Save(existing, std::nullopt);
  Save(fresh, std::nullopt);

  const std::string line = "Error: TEXT data holds a character that is not a single byte.";
  EXPECT_EQ(window_.LogLines(), (Lines{line, line}));
  EXPECT_EQ(ReadFileBytes(existing), Bytes("keep me"));
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The image's file and the table's are saved by their own commands: the
// script never goes over them, by any name of theirs, and nothing is asked.
// The view's own file is where the script goes.
TEST_F(SaveTextDataTest, RefusesTheImagesFileAndTheTablesAndWritesNothing) {
  const std::vector<std::uint8_t> image(16, 0x4E);
  WriteFileBytes(rom_.RomPath, image);
  CharTable table;
  table.TablePath = dir_.File("game.tbl");
  WriteFileBytes(table.TablePath, Bytes("41=A\n"));
  // The link gives the table's file a second name, so comparing path strings alone would not
  // recognise it.
  std::filesystem::create_symlink(table.TablePath, dir_.File("link.tbl"));
  const std::string script = dir_.File("script.txt");
  WriteFileBytes(script, Bytes("old script"));

  struct Row {
    std::string target;
    std::string refused;
  };
  // Each protected file is tried by its own path and by another name for it. The "/./" path
  // differs as text but reaches the same file, and the log line must quote the path as it was
  // chosen.
  const Row rows[] = {
      {rom_.RomPath, "Error: '" + rom_.RomPath + "' is the ROM file in use; it was not replaced."},
      {dir_.path() + "/./game.nes",
       "Error: '" + dir_.path() + "/./game.nes' is the ROM file in use; it was not replaced."},
      {table.TablePath,
       "Error: '" + table.TablePath + "' is the TABLE file in use; it was not replaced."},
      {dir_.File("link.tbl"),
       "Error: '" + dir_.File("link.tbl") + "' is the TABLE file in use; it was not replaced."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    // A new window for each row keeps earlier log lines and answers out of the comparison.
    window_ = ScriptedWindow();
    // The view starts modified and tied to the script file, so a refused save that marked it saved
    // or moved it to the target would show.
    TextViewState view{.TextModified = true, .TextPath = script};
    window_.saveAnswers.push_back(row.target);
    EXPECT_EQ(
        SaveTextDataCommand(rom_, table, window_, view, [] { return TextViewBytes("new script"); }),
        -1);
    EXPECT_EQ(window_.LogLines(), (Lines{row.refused}));
    EXPECT_TRUE(window_.questions.empty());
    EXPECT_TRUE(view.TextModified) << "the text is still unsaved";
    EXPECT_EQ(view.TextPath, script);
  }
  EXPECT_EQ(ReadFileBytes(rom_.RomPath), image);
  EXPECT_EQ(ReadFileBytes(table.TablePath), Bytes("41=A\n"));

  // The counterpart to the refusals: the path is passed directly, without a dialog, and equals the
  // view's own TextPath. This save must succeed, replace the old script and clear the modified
  // flag.
  window_ = ScriptedWindow();
  TextViewState view{.TextModified = true, .TextPath = script};
  EXPECT_EQ(
      SaveTextData(rom_, table, window_, script, view, [] { return TextViewBytes("new script"); }),
      0);
  EXPECT_EQ(ReadFileBytes(script), Bytes("new script"));
  EXPECT_FALSE(view.TextModified);
}

// Neither case may throw: the save only logs two lines, the path as given and then the system's
// reason, indented.
TEST_F(SaveTextDataTest, PathThatCannotBeOpenedIsLoggedWithItsFullPath) {
  const std::pair<std::string, std::string> cases[] = {
      {dir_.File("no/such/folder/out.txt"), "       No such file or directory."},
      {dir_.path(), "       Is a directory."}};
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    window_ = ScriptedWindow();
    Save(path, std::string("text"));
    EXPECT_EQ(window_.LogLines(), (Lines{"Error: TEXT file not opened. '" + path + "'.", reason}));
  }
}

TEST_F(SaveTextDataTest, FailedWriteThrowsAndLeavesTheOldFile) {
  const std::string path = dir_.File("script.txt");
  WriteFileBytes(path, Bytes("the old script"));
  // The text is 65536 bytes and the limit set below is 4096, so the write cannot complete.
  const std::string text(0x10000, 'n');

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with EFBIG, the "File too large." in the log. This must be in
  // place before the limit drops.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 0x1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The message is kept for later, because the limit covers the whole process and has to be lifted
  // before the checks run. It stays empty if nothing is thrown, which then fails the comparison.
  std::string error;
  try {
    Save(path, text);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(error, "Could not write the TEXT file '" + path + "'.");
  EXPECT_EQ(window_.LogLines(),
            (Lines{"Error: Could not write TEXT file '" + path + "'.", "       File too large."}))
      << "no success line; what failed and why beside the error box";
  EXPECT_EQ(ReadFileBytes(path), Bytes("the old script"));
}

// A save that fails at one file-system call leaves the file as it was (or
// absent) and puts the system's reason in the Log; a failure after the file
// could be opened also shows the error box.
struct TextSaveFailure {
  const char* name;
  test::FsCall call;
  // The errno value the chosen call reports; reasonLine holds the matching system text.
  int error;
  bool existing;
  // True where the save is expected to throw, false where it only logs that the file was not
  // opened.
  bool errorBox;
  std::string reasonLine;
};

void PrintTo(const TextSaveFailure& c, std::ostream* os) {
  *os << c.name << " (errno " << c.error
      << (c.existing ? ", over an existing file)" : ", a new file)");
}

class SaveTextDataFailure : public SaveTextDataTest,
                            public testing::WithParamInterface<TextSaveFailure> {};

TEST_P(SaveTextDataFailure, LogsTheReasonAndLeavesTheFile) {
  const TextSaveFailure& c = GetParam();
  const std::string path = dir_.File("script.txt");
  if (c.existing) WriteFileBytes(path, Bytes("the old script"));

  test::FailingFileSystem fs(c.call, c.error);
  std::string error;
  {
    // The failing file system is in place only within this block, so the checks below do not run
    // under it.
    const ScopedFileSystem scoped(fs);
    try {
      Save(path, std::string(0x30000, 'n'));
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  }
  if (c.errorBox) {
    EXPECT_EQ(error, "Could not write the TEXT file '" + path + "'.");
    EXPECT_EQ(window_.LogLines(),
              (Lines{"Error: Could not write TEXT file '" + path + "'.", c.reasonLine}));
  } else {
    EXPECT_EQ(error, "");
    EXPECT_EQ(window_.LogLines(),
              (Lines{"Error: TEXT file not opened. '" + path + "'.", c.reasonLine}));
  }
  if (c.existing) {
    EXPECT_EQ(ReadFileBytes(path), Bytes("the old script"));
    // Exactly one entry may remain, the old script. A temporary file left behind by the failed
    // save would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              1);
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  }
}

// The cases follow a save from opening the target through the temporary file, write and flush to
// the rename. kMakeTemp appears twice with different outcomes: EACCES for a new file counts as not
// opened, while ENOSPC over an existing one counts as a failed write and throws.
INSTANTIATE_TEST_SUITE_P(
    Calls, SaveTextDataFailure,
    testing::Values(TextSaveFailure{"ReadOnlyFile", test::FsCall::kOpenTarget, EACCES, true, false,
                                    "       Permission denied."},
                    TextSaveFailure{"NewFileInAFolderThatTakesNone", test::FsCall::kMakeTemp,
                                    EACCES, false, false, "       Permission denied."},
                    TextSaveFailure{"NoFreeInodes", test::FsCall::kMakeTemp, ENOSPC, true, true,
                                    "       No space left on device."},
                    TextSaveFailure{"DiskFull", test::FsCall::kWrite, ENOSPC, true, true,
                                    "       No space left on device."},
                    TextSaveFailure{"DiskFullForANewFile", test::FsCall::kWrite, ENOSPC, false,
                                    true, "       No space left on device."},
                    TextSaveFailure{"Flush", test::FsCall::kFsync, EIO, true, true,
                                    "       Input/output error."},
                    TextSaveFailure{"Rename", test::FsCall::kRename, EBUSY, true, true,
                                    "       Device or resource busy."}),
    test::CaseName());

// A save that renamed a new file over the target would turn a device or pipe into a regular file,
// so these have to be written in place and keep their type.
TEST_F(SaveTextDataTest, DeviceAndFifoStayWhatTheyAre) {
  Save("/dev/null", std::string("text\r\n"));
  EXPECT_EQ(window_.LogLines(), (Lines{"Success: TEXT data saved to '/dev/null'."}));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader must run
  // in its own thread before Save is called. Joining it first makes it valid to look at received.
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  Save(fifo, EveryByte());
  reader.join();
  EXPECT_EQ(received, Bytes(EveryByte()));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Saved to a file the caller writes (a page's download), the view's text
// gives the lines and the view state of the same save to a file of that
// name, and the bytes that save writes; refused, the same lines and nothing.
TEST(TextDataToSave, IsTheFileFormForTheSameText) {
  struct Row {
    const char* name;
    bool image;
    TextViewBytes text;
  };
  // The zero byte is added as a single char because a string literal converted to std::string
  // would end there. In the last row the three bytes E2 80 9E are the UTF-8 form of 0x201E, a
  // character beyond one byte.
  const Row rows[] = {
      {"Saved", true, std::string(".TEXT\r\nAB") + '\0' + "\xFF\r\n.ENDT\r\n"},
      {"Empty", true, std::string()},
      {"NoImage", false, std::string("text")},
      {"NotSingleBytes", true, TextViewBytes(UnwritableText{3, 7, "\xE2\x80\x9E", 0x201E, 2})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string path = dir.File("out.txt");
    const RomImage rom =
        row.image ? LoadedRomImage(std::vector<std::uint8_t>(16, 0), "game.nes") : RomImage();
    const ReadTextView read = [&] { return row.text; };
    ScriptedWindow fileWindow;
    ScriptedWindow bytesWindow;
    // Both states start out equal, with a path other than the target, so any change one form makes
    // and the other does not is visible.
    TextViewState toFile{.TextModified = true, .TextPath = "/before.txt"};
    TextViewState toBytes = toFile;
    const int written = SaveTextData(rom, CharTable(), fileWindow, path, toFile, read);
    const std::optional<std::string> bytes =
        TextDataToSave(rom, CharTable(), bytesWindow, path, toBytes, read);
    EXPECT_EQ(bytesWindow.LogLines(), fileWindow.LogLines());
    // Guards the comparison above, which two empty logs would also pass.
    EXPECT_FALSE(bytesWindow.LogLines().empty());
    // Bytes come back exactly when the file save returned 0. For the empty text that means a
    // present but empty string, not nullopt.
    ASSERT_EQ(bytes.has_value(), written == 0);
    EXPECT_EQ(toBytes.TextPath, toFile.TextPath);
    EXPECT_EQ(toBytes.TextModified, toFile.TextModified);
    if (bytes) {
      EXPECT_EQ(Bytes(*bytes), ReadFileBytes(path));
    }
  }
}

}  // namespace
}  // namespace h4
