#include "insert/insert_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/program.h"
#include "insert/script_inserter.h"
#include "rom/text_bank.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Log lines are compared whole, so the leading spaces, the trailing blank and the exact spelling
// in these constants are part of what the tests demand of the command.
constexpr char kRevise[] = "              Revise the script and try again. ";
constexpr char kUndone[] = "       Changes from this file were undone.";
constexpr char kNoStart[] = "File Write Request: No STARTING offse declared for insertion.";
// The last valid offset is 0x4000F. Several cases sit right on this edge, such as a pointer word
// at 0x4000E that just fits and one at 0x4000F whose second byte does not, so a change of size
// means new offsets in them.
constexpr std::int32_t kImageSize = 0x40010;

// An image in which every byte is a position-dependent pattern, the text
// region included, so that any byte written (a 0 length byte too) shows.
Bytes Canvas(std::size_t size = kImageSize) {
  Bytes image(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The cast keeps the low eight bits. At 0x2F07D the sum is 0x59 + 0xF0 + 0x51 = 0x19A, so the
    // byte is 0x9A. Neighbouring bytes differ by 13 or 14, and i / 256 shifts the pattern from
    // page to page, so text written to the wrong page shows up too.
    image[i] = static_cast<std::uint8_t>(i * 13 + i / 256 + 0x51);
  }
  return image;
}

// `image` with `bytes` put at each offset, in order.
Bytes Patched(Bytes image, const std::vector<std::pair<std::size_t, Bytes>>& patches) {
  // The image comes in by value, so the caller's copy stays as it was. Where patches overlap, the
  // later one wins, and at() throws for an offset past the end instead of quietly growing or
  // corrupting the expected image.
  for (const auto& [offset, bytes] : patches) {
    for (std::size_t i = 0; i < bytes.size(); ++i) image.at(offset + i) = bytes[i];
  }
  return image;
}

// Every offset at which the images differ, in hex; empty when equal.
std::string Differences(const Bytes& actual, const Bytes& expected) {
  // The loop below indexes both images by the size of the first, so unequal sizes have to be
  // reported and left here, before any byte is read.
  if (actual.size() != expected.size()) {
    return "sizes differ: " + std::to_string(actual.size()) + " and " +
           std::to_string(expected.size());
  }
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    // Stops after 24 differences, with "..." in place of the 25th, so that a badly wrong image
    // does not flood the test output with up to 0x40010 lines.
    if (++shown > 24) {
      out += "...\n";
      break;
    }
    char line[64];
    // Even a 16-digit offset makes a line of 36 characters, well within the 64 of the buffer;
    // snprintf would cut a longer one short and not overrun it.
    std::snprintf(line, sizeof line, "0x%05zX: %02X, expected %02X\n", i, actual[i], expected[i]);
    out += line;
  }
  return out;
}

// A..D, "ing" and a blank: enough for the scripts below; "~" has no entry.
CharTable Table() {
  // Codes written as [$1B] or [$40] in the scripts have no entry here and still arrive in the
  // image as those bytes, so a bracketed hex code does not depend on the table. A "~" in a script
  // is the way to make the encoder fail.
  return test::TableOf({{0x0A, "A"}, {0x0B, "B"}, {0x0C, "C"}, {0x0D, "D"}, {0x24, "ing"}});
}

// One run of the command over files written from script texts.
class InsertRun {
 public:
  explicit InsertRun(Bytes image = Canvas()) : rom(test::LoadedImage(std::move(image))) {
    table = Table();
    // A full copy taken before any run. Expected images are built from it, and after a failed
    // first file the image must equal it again.
    before = rom.Buffers->RomData;
  }

  // Writes each script to its own file and queues them as the dialog's answer.
  std::vector<std::string> Files(const std::vector<std::string>& scripts) {
    std::vector<std::string> written;
    for (const std::string& script : scripts) {
      // fileCount is never reset, so a second call on the same InsertRun makes new files and
      // leaves those of an earlier run alone.
      written.push_back(dir.File("script" + std::to_string(fileCount++) + ".txt"));
      test::WriteFileText(written.back(), script);
    }
    return written;
  }

  int Run(const std::vector<std::string>& chosen) {
    window.openManyAnswers.push_back(chosen);
    InsertOutcome outcome = InsertTextCommand(rom, table, PtrListOffset, window);
    reports = std::move(outcome.reports);
    return outcome.result;
  }

  int RunScripts(const std::vector<std::string>& scripts) {
    // Replaces the paths of the previous call, so log lines built from paths always belong to the
    // latest run.
    paths = Files(scripts);
    return Run(paths);
  }

  const Bytes& Data() const { return rom.Buffers->RomData; }

  TempDir dir;
  RomImage rom;
  CharTable table;
  ScriptedWindow window;
  std::optional<std::int32_t> PtrListOffset;
  std::vector<InsertFileReport> reports;
  std::vector<std::string> paths;
  Bytes before;
  int fileCount = 0;
};

std::string Inserting(const std::string& path) { return "Inserting '" + path + "'."; }

// --- The worked example ---------------------------------------------------

constexpr char kWorkedExample[] =
    ".START-TEXT = $0x2F07D\r\n"
    ".END-TEXT   = $0x2FC50\r\n"
    "\r\n"
    ";-------------------------;\r\n"
    "; Text block Pointer List ;\r\n"
    ";-------------------------;\r\n"
    ".PTRLIST = $2F067\r\n"
    "{\r\n"
    ".POINTER _Label_0000B06D\r\n"
    ".POINTER _Label_0000B070\r\n"
    "}\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    ";#######################;\r\n"
    "; Declared List pointer ;\r\n"
    ";#######################;\r\n"
    "_Label_0000B06D:\r\n"
    "; [0000B06D], Length: 2\r\n"
    "; [$0A][$1B]\r\n"
    ".TEXT\r\n"
    "[$0A][$1B][$2C]\r\n"
    ".ENDT\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    ";#######################;\r\n"
    "; Declared List pointer ;\r\n"
    ";#######################;\r\n"
    "_Label_0000B070:\r\n"
    "; [0000B070], Length: 1\r\n"
    "; [$05]\r\n"
    ".TEXT\r\n"
    "\r\n"
    ".ENDT\r\n";

// The worked example's second block is empty where the image holds a string
// of one byte.
constexpr char kWorkedExampleWarning[] =
    "Warning: line 33: 1 string of the image written empty by empty blocks (line 33).";

// Follows one script through all its results: the bytes, the log, the changed flag, the remembered
// pointer list and the report.
TEST(InsertTextCommand, WorkedExampleWritesStringsAndPointers) {
  InsertRun run;
  EXPECT_EQ(run.RunScripts({kWorkedExample}), 0);

  // The first string now has three bytes where its comment says two, so the second length byte
  // moves from 0x2F080 to 0x2F081 and its pointer becomes 0xB071, although the label is still
  // named B070. A pointer word is the offset less 0x10, its low 14 bits, plus 0x8000, stored low
  // byte first: 0x2F081 gives 0x2F071, 0x3071, 0xB071, written as 71 B0. The label's name plays no
  // part in the value.
  const Bytes expected = Patched(run.before, {{0x2F07D, {0x03, 0x0A, 0x1B, 0x2C, 0x00}},
                                              {0x2F067, {0x6D, 0xB0}},
                                              {0x2F069, {0x71, 0xB0}}});
  EXPECT_EQ(Differences(run.Data(), expected), "");
  EXPECT_EQ(run.window.LogLines(),
            (Lines{Inserting(run.paths[0]), kWorkedExampleWarning, kProcessCompleted}));
  EXPECT_TRUE(run.rom.RomModified);
  // The offset of the last .PTRLIST is handed back through the reference, for use by later files
  // and later runs.
  EXPECT_EQ(run.PtrListOffset, 0x2F067);

  ASSERT_EQ(run.reports.size(), 1u);
  const InsertFileReport& report = run.reports[0];
  EXPECT_EQ(report.path, run.paths[0]);
  EXPECT_TRUE(report.opened);
  EXPECT_TRUE(report.inserted);
  EXPECT_EQ(report.StartOffset, 0x2F07D);
  EXPECT_EQ(report.EndOffset, 0x2FC50);
  // One past the last byte written: the empty string's length byte is at 0x2F081. The report's
  // string offsets name the length byte, while its lengths leave that byte out.
  EXPECT_EQ(report.HighestWritePos, 0x2F082);
  ASSERT_EQ(report.strings.size(), 2u);
  EXPECT_EQ(report.strings[0].offset, 0x2F07D);
  EXPECT_EQ(report.strings[0].length, 3);
  EXPECT_EQ(report.strings[0].label, "_Label_0000B06D");
  EXPECT_EQ(report.strings[1].offset, 0x2F081);
  EXPECT_EQ(report.strings[1].length, 0);
  EXPECT_EQ(report.strings[1].label, "_Label_0000B070");
}

// --- The command's own steps ------------------------------------------------

TEST(InsertTextCommand, AsksForScriptsWithItsOwnDialog) {
  InsertRun run;
  // An empty script is enough here, since the test looks at the dialog and not at the insertion.
  run.RunScripts({""});
  ASSERT_EQ(run.window.dialogs.size(), 1u);
  const ScriptedWindow::Dialog& dialog = run.window.dialogs[0];
  EXPECT_EQ(dialog.kind, ScriptedWindow::DialogKind::kOpenFiles);
  EXPECT_EQ(dialog.setup.title, "Select the '*.TXT' file(s) to insert.");
  EXPECT_EQ(dialog.setup.filter, "Script Text file(s)|*.txt");
  EXPECT_EQ(dialog.setup.initialDir, "/start/dir");
  EXPECT_EQ(dialog.setup.fileName, std::nullopt) << "the dialog keeps its last file name";
}

TEST(InsertTextCommand, WithoutImageLogsAndAsksNothing) {
  RomImage empty;
  RomImage pathOnly;
  pathOnly.RomPath = "/fixture/failed.nes";
  for (RomImage* rom : {&empty, &pathOnly}) {
    ScriptedWindow window;
    CharTable table = Table();
    std::optional<std::int32_t> PtrListOffset;
    EXPECT_EQ(InsertTextCommand(*rom, table, PtrListOffset, window).result, -1);
    EXPECT_EQ(window.LogLines(), Lines{"Error: ROM file not loaded."});
    EXPECT_TRUE(window.dialogs.empty());
    EXPECT_FALSE(rom->RomModified);
  }
}

TEST(InsertTextCommand, WithoutTableAsksForOneFirstAndEndsWhenNoneIsLoaded) {
  InsertRun run;
  run.table = CharTable();
  run.window.openAnswers.push_back(std::nullopt);
  const InsertOutcome outcome =
      InsertTextCommand(run.rom, run.table, run.PtrListOffset, run.window);
  EXPECT_EQ(outcome.result, -1);
  EXPECT_TRUE(outcome.reports.empty());
  ASSERT_EQ(run.window.dialogs.size(), 1u) << "no script dialog after the table failed";
  EXPECT_EQ(run.window.dialogs[0].setup.title, "Select a 'TABLE' file to use.");
  EXPECT_EQ(run.window.LogLines(), Lines{"Error: No TABLE file loaded!"});
  EXPECT_EQ(Differences(run.Data(), run.before), "");
}

TEST(InsertTextCommand, WithoutTableLoadsOneAndInsertsThroughIt) {
  InsertRun run;
  run.table = CharTable();
  const std::string tablePath = run.dir.File("game.tbl");
  test::WriteFileText(tablePath, "41=X\r\n42=Y\r\n");
  run.window.openAnswers.push_back(tablePath);

  EXPECT_EQ(run.RunScripts({".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nXYX\n"}), 0);
  EXPECT_EQ(Differences(run.Data(), Patched(run.before, {{0x2F07D, {0x03, 0x41, 0x42, 0x41}}})),
            "");
  EXPECT_EQ(run.window.LogLines(),
            (Lines{"Table file '" + tablePath + "' loaded successfully!", Inserting(run.paths[0]),
                   "Warning: line 4: the file ends inside the .TEXT block of line 3: it has no "
                   ".ENDT.",
                   kProcessCompleted}));
  EXPECT_EQ(run.table.TablePath, tablePath);
}

TEST(InsertTextCommand, CancelledDialogLogsAndChangesNothing) {
  InsertRun run;
  run.window.openManyAnswers.push_back(std::nullopt);
  InsertOutcome outcome = InsertTextCommand(run.rom, run.table, run.PtrListOffset, run.window);
  run.reports = std::move(outcome.reports);
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(run.window.LogLines(),
            Lines{"Error: No INPUT file loaded! Must load an INPUT script file."});
  EXPECT_EQ(Differences(run.Data(), run.before), "");
  EXPECT_FALSE(run.rom.RomModified);
  EXPECT_TRUE(run.reports.empty());
}

TEST(InsertTextCommand, FileThatCannotBeOpenedEndsTheCommandBeforeItsInsertingLine) {
  InsertRun run;
  std::vector<std::string> paths =
      run.Files({".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nA\n",
                 ".START-TEXT = $2F090\n.END-TEXT = $2FC50\n.TEXT\nB\n"});
  paths.insert(paths.begin() + 1, run.dir.File("missing.txt"));
  EXPECT_EQ(run.Run(paths), -1);

  EXPECT_EQ(
      run.window.LogLines(),
      (Lines{Inserting(paths[0]),
             "Warning: line 4: the file ends inside the .TEXT block of line 3: it has no "
             ".ENDT.",
             "Error: Could not open INPUT TEXT file.", "       Fix the error before continuing.",
             "       '" + paths[1] + "'", "       No such file or directory."}));
  // The first file stays inserted; the third is not read.
  EXPECT_EQ(Differences(run.Data(), Patched(run.before, {{0x2F07D, {0x01, 0x0A}}})), "");
  ASSERT_EQ(run.reports.size(), 2u);
  EXPECT_TRUE(run.reports[0].inserted);
  EXPECT_FALSE(run.reports[1].opened);
  EXPECT_FALSE(run.reports[1].inserted);
  EXPECT_EQ(run.reports[1].path, paths[1]);
}

TEST(InsertTextCommand, FileThatCannotBeReadIsUndoneWhole) {
  InsertRun run;
  // A folder opens as a stream on this system, but every read of it fails.
  const std::string folder = run.dir.path();
  std::vector<std::string> paths = {folder};
  EXPECT_EQ(run.Run(paths), -1);
  // Unlike a file that cannot be opened, this one has passed the opening step, so its "Inserting"
  // line is there and the undo line closes the failure even though no byte had been written.
  EXPECT_EQ(run.window.LogLines(),
            (Lines{Inserting(folder), "Error: Could not read INPUT TEXT file.",
                   "       Fix the error before continuing.", "       '" + folder + "'",
                   "       Is a directory.", kUndone}));
  EXPECT_EQ(Differences(run.Data(), run.before), "");
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_FALSE(run.reports[0].inserted);
  ASSERT_TRUE(run.reports[0].failure.has_value());
  EXPECT_EQ(run.reports[0].failure->kind, InsertFailureKind::kCannotRead);
  EXPECT_EQ(run.reports[0].failure->line, 1) << "nothing was read before the failure";
}

// A script whose read fails part way (a FIFO whose writer goes on, which
// the window's reads never wait for): the lines read before the failure are
// walked, as from a stream, and the failure lies after the last of them.
TEST(InsertTextCommand, ReadThatFailsPartWayComesAfterTheLinesRead) {
  struct Row {
    const char* name;
    std::string written;
    std::int64_t failureLine;
  };
  const Row rows[] = {
      {"LinesThatInsert",
       ".START-TEXT = $0x2F100\r\n.END-TEXT = $0x2FC50\r\n.TEXT\r\nAB\r\n.ENDT\r\n", 6},
      {"ALineThatFails", ".START-TEXT = $0x2F100\r\noutside any block\r\n", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InsertRun run;
    const std::string fifo = run.dir.File("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, row.written.data(), row.written.size()),
              static_cast<ssize_t>(row.written.size()));
    EXPECT_EQ(run.Run({fifo}), -1);
    ::close(writer);
    ASSERT_EQ(run.reports.size(), 1u);
    ASSERT_TRUE(run.reports[0].failure.has_value());
    EXPECT_EQ(run.reports[0].failure->line, row.failureLine);
    EXPECT_EQ(Differences(run.Data(), run.before), "");

    // What the same lines give from a file, but for a read failure when they
    // all got through.
    InsertRun file;
    file.RunScripts({row.written});
    Lines expected = file.window.LogLines();
    expected[0] = Inserting(fifo);
    if (run.reports[0].failure->kind == InsertFailureKind::kCannotRead) {
      expected.pop_back();  // the Process completed line
      for (const std::string& line :
           {std::string("Error: Could not read INPUT TEXT file."),
            std::string("       Fix the error before continuing."), "       '" + fifo + "'",
            std::string("       Resource temporarily unavailable."), std::string(kUndone)}) {
        expected.push_back(line);
      }
    }
    EXPECT_EQ(run.window.LogLines(), expected);
  }
}

// A script saved by an editor that begins it with a UTF-8 byte-order mark
// inserts exactly as without it; one in UTF-16 is refused after its
// "Inserting" line, and the file before it stays inserted.
struct ScriptMarkCase {
  const char* name;
  std::string mark;
  // True when the script must go in as if the mark were absent; false when the file must be
  // refused.
  bool inserts;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const ScriptMarkCase& row, std::ostream* out) { *out << row.name; }

class ScriptByteOrderMarkTest : public testing::TestWithParam<ScriptMarkCase> {};

TEST_P(ScriptByteOrderMarkTest, Utf8MarkSkippedUtf16Refused) {
  const ScriptMarkCase& c = GetParam();
  InsertRun plain;
  // A separate run of the unmarked script gives the image to expect, so the marked one is compared
  // with real output and not with a second hand-written list of bytes. ASSERT ends the test here,
  // as the comparison below means nothing if this run failed.
  ASSERT_EQ(plain.RunScripts({kWorkedExample}), 0);

  InsertRun run;
  constexpr char kFirst[] =
      ".START-TEXT = $0x2F100\r\n.END-TEXT = $0x2FC50\r\n.TEXT\r\nAB\r\n.ENDT\r\n";
  // The first file writes at 0x2F100 to 0x2F102, clear of the worked example's 0x2F07D to 0x2F081
  // and its pointers, so its patch can be laid over the plain run's image in either order.
  const int result = run.RunScripts({kFirst, c.mark + kWorkedExample});
  const std::vector<std::pair<std::size_t, Bytes>> first = {{0x2F100, {0x02, 0x0A, 0x0B}}};
  if (c.inserts) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(run.window.LogLines(), (Lines{Inserting(run.paths[0]), Inserting(run.paths[1]),
                                            kWorkedExampleWarning, kProcessCompleted}));
    EXPECT_EQ(Differences(run.Data(), Patched(plain.Data(), first)), "");
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.window.LogLines(),
              (Lines{Inserting(run.paths[0]), Inserting(run.paths[1]),
                     "Error: Could not read INPUT TEXT file.",
                     "       The file is UTF-16 text: save it as UTF-8 or single-byte text.",
                     "       Fix the error before continuing.", kUndone}));
    // Undo reaches back to the start of the refused file and no further: the first file's three
    // bytes remain, and with them the changed flag.
    EXPECT_EQ(Differences(run.Data(), Patched(run.before, first)), "");
    EXPECT_TRUE(run.rom.RomModified) << "the first file stays inserted";
  }
}

// The text behind the mark is the same single-byte script in all four rows, so the mark alone
// decides between skipping and refusing.
INSTANTIATE_TEST_SUITE_P(Marks, ScriptByteOrderMarkTest,
                         testing::Values(ScriptMarkCase{"NoMark", "", true},
                                         ScriptMarkCase{"Utf8Mark", "\xEF\xBB\xBF", true},
                                         ScriptMarkCase{"Utf16LittleEndian", "\xFF\xFE", false},
                                         ScriptMarkCase{"Utf16BigEndian", "\xFE\xFF", false}),
                         test::CaseName());

// Scripts handed over as bytes (files a page was given) insert, log and
// report as the same files chosen in the dialog, a failed one included.
TEST(InsertTextSources, BytesInsertAsTheFilesOfTheSameName) {
  constexpr char kFirst[] =
      ".START-TEXT = $0x2F100\r\n.END-TEXT = $0x2FC50\r\n.TEXT\r\nAB\r\n.ENDT\r\n";
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{kWorkedExample}, 0},
      {{kFirst, kWorkedExample}, 0},
      {{kFirst, std::string("\xFF\xFE") + kWorkedExample}, -1},
      {{kFirst, "outside any block\r\n", kWorkedExample}, -1},
  };
  for (const auto& [scripts, result] : cases) {
    SCOPED_TRACE(testing::PrintToString(scripts));
    InsertRun fromFiles;
    ASSERT_EQ(fromFiles.RunScripts(scripts), result);
    InsertRun fromBytes;
    std::vector<ScriptSource> sources;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      sources.push_back({fromFiles.paths[i], scripts[i]});
    }
    const InsertOutcome run = InsertTextSources(fromBytes.rom, fromBytes.table,
                                                fromBytes.PtrListOffset, fromBytes.window, sources);
    EXPECT_EQ(run.result, result);
    EXPECT_EQ(fromBytes.window.LogLines(), fromFiles.window.LogLines());
    EXPECT_EQ(Differences(fromBytes.Data(), fromFiles.Data()), "");
    EXPECT_EQ(fromBytes.rom.RomModified, fromFiles.rom.RomModified);
    EXPECT_TRUE(run.reports == fromFiles.reports);
  }
}

// The command lends one working storage to every file in turn: each file
// still starts afresh. A file after a larger one (more labels, pointers,
// strings, write runs, longer lines) inserts, logs and reports exactly as it
// does through InsertScriptText with storage of its own, the files before it
// inserted the same way; so do a file that fails and one that warns.
TEST(InsertTextSources, EachFileStartsAfreshInTheLentStorage) {
  constexpr char kLarge[] =
      ".START-TEXT = $2F100\r\n.END-TEXT = $2FC50\r\n.PTRLIST = $2F067\r\n"
      ".POINTER _Label_1\r\n.POINTER _Label_2\r\n.POINTER _Label_3\r\n"
      "_Label_1:\r\n.TEXT\r\nABCDABCDABCDABCDABCDABCDABCDABCDABCD\r\n.ENDT\r\n"
      "_Label_2:\r\n.TEXT\r\nB[$40\r\n.ENDT\r\n"
      ".START-TEXT = $2F180\r\n_Label_3:\r\n.TEXT\r\nCing\r\n.ENDT\r\n";
  // Its pointer names a label of the large file, which it does not hold.
  constexpr char kSmall[] =
      ".START-TEXT = $2F200\r\n.END-TEXT = $2FC50\r\n.POINTER _Label_2\r\n"
      "_Label_9:\r\n.TEXT\r\nD\r\n.ENDT\r\n";
  constexpr char kNoStrings[] = "; nothing but a comment\r\n";
  constexpr char kFails[] =
      ".START-TEXT = $2F300\r\n.END-TEXT = $2F302\r\n.TEXT\r\nABCD\r\n.ENDT\r\n";
  const std::vector<std::vector<std::string>> cases = {
      {kLarge, kSmall}, {kLarge, kNoStrings, kSmall}, {kLarge, kSmall, kFails},
      {kLarge, kFails}, {kSmall, kLarge, kSmall},
  };
  for (const std::vector<std::string>& scripts : cases) {
    SCOPED_TRACE(testing::PrintToString(scripts));
    std::vector<ScriptSource> sources;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      sources.push_back({"script" + std::to_string(i) + ".txt", scripts[i]});
    }
    InsertRun lent;
    const InsertOutcome run =
        InsertTextSources(lent.rom, lent.table, lent.PtrListOffset, lent.window, sources);

    InsertRun alone;
    const EncodeIndex index(alone.table);
    EarlierStrings earlier;
    std::vector<InsertFileReport> reports;
    int result = 0;
    for (const ScriptSource& source : sources) {
      InsertFileReport& report = reports.emplace_back();
      result = InsertScriptText(alone.rom, index, alone.PtrListOffset, source.path, *source.text,
                                alone.window, report, &earlier);
      if (result != 0) break;
      earlier.Add(report);
    }
    if (result == 0) alone.window.AppendLog(kProcessCompleted);

    EXPECT_EQ(run.result, result);
    EXPECT_EQ(lent.window.LogLines(), alone.window.LogLines());
    EXPECT_EQ(Differences(lent.Data(), alone.Data()), "");
    EXPECT_EQ(lent.PtrListOffset, alone.PtrListOffset);
    EXPECT_TRUE(run.reports == reports);
  }
}

// Pointers are written label by label (each last label of its name, in
// file order), each label's pointers as declared: where two pointers share
// a slot, the later label's address stays there. The same in a file of a
// few labels and pointers as in one of many.
TEST(InsertScriptText, PointersSharingASlotKeepTheLaterLabelsAddress) {
  for (const int padding : {0, 70}) {
    SCOPED_TRACE(padding);
    std::string script =
        ".START-TEXT = $2F100\n.END-TEXT = $2FC50\n.PTRLIST = $2F067\n"
        ".POINTER _Label_A\n.POINTER _Label_B\n"
        // Goes on counting after two pointers: its first slot is $2F067.
        ".PTRLIST = $2F063\n.POINTER _Label_B\n"
        "_Label_A:\n.TEXT\nA\n.ENDT\n_Label_B:\n.TEXT\nB\n.ENDT\n"
        "_Label_A:\n.TEXT\nC\n.ENDT\n";
    std::string pointers = ".PTRLIST = $2F200\n";
    for (int n = 0; n < padding; ++n) {
      pointers += ".POINTER _Label_P" + std::to_string(n) + "\n";
      script += "_Label_P" + std::to_string(n) + ":\n.TEXT\nD\n.ENDT\n";
    }
    script.insert(script.find("_Label_A:"), pointers);
    RomImage rom = test::LoadedImage(Canvas());
    std::optional<std::int32_t> PtrListOffset;
    ScriptedWindow window;
    InsertFileReport report;
    ASSERT_EQ(
        InsertScriptText(rom, EncodeIndex(Table()), PtrListOffset, "s.txt", script, window, report),
        0);
    const Bytes& data = rom.Buffers->RomData;
    // _Label_A's last string is at $2F104 (CPU $B0F4), _Label_B's at $2F102.
    EXPECT_EQ(Bytes(data.begin() + 0x2F067, data.begin() + 0x2F06B),
              (Bytes{0xF4, 0xB0, 0xF2, 0xB0}));
    if (padding > 0) {
      // The last padding label's string follows the three above.
      const std::int32_t last = 0x2F106 + 2 * (padding - 1);
      const std::size_t slot = 0x2F200 + 2 * (3 + static_cast<std::size_t>(padding) - 1);
      EXPECT_EQ(data[slot], static_cast<std::uint8_t>(FileOffsetToCpu(last) & 0xFF));
      EXPECT_EQ(data[slot + 1], static_cast<std::uint8_t>(FileOffsetToCpu(last) >> 8));
    }
  }
}

// --- Every failure ends the command, and the failed file is undone ---------

// Writes a string and declares a pointer before the failing lines, so that
// the undo has something to undo. Lines 1 to 8.
constexpr char kPrelude[] =
    ".START-TEXT = $2F07D\n"
    ".END-TEXT = $2FC50\n"
    ".PTRLIST = $2F067\n"
    ".POINTER _Label_A\n"
    "_Label_A:\n"
    ".TEXT\n"
    "AB[$40]\n"
    ".ENDT\n";

struct FailureCase {
  const char* name;
  // The file holding this script comes first in the run, so the bracketed numbers in the expected
  // lines count from its first line.
  std::string script;
  Lines failure;  // the failure's own lines, between "Inserting" and the undo line
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

Lines InsertError(int bracket, const std::string& reason) {
  return {"[" + std::to_string(bracket) + "] Insert Error: " + reason, kRevise};
}

Lines NoRoom(int bracket) {
  return InsertError(bracket, "Maximum position reached with data remaining. ");
}

// A block of `count` raw codes [$01], fifty to a line.
std::string RawCodes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "[$01]";
    // The second condition ends a last line that is not full; a count that is a multiple of fifty
    // still gets one newline there. With 256 codes the text is five lines of 50 and one of 6,
    // which all belong to one string, so the block also shows that length is counted across lines.
    if (i % 50 == 49 || i == count - 1) text += "\n";
  }
  return text;
}

class InsertFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(InsertFailureTest, EndsTheCommandAndUndoesTheFile) {
  const FailureCase& c = GetParam();
  InsertRun run;
  // A later file that would write if it were read.
  EXPECT_EQ(run.RunScripts({c.script, ".START-TEXT = $2F200\n.END-TEXT = $2FC50\n.TEXT\nA\n"}), -1);

  Lines log{Inserting(run.paths[0])};
  log.insert(log.end(), c.failure.begin(), c.failure.end());
  // The undo line follows the failure's own lines, and no closing "completed" line comes after it.
  log.push_back(kUndone);
  EXPECT_EQ(run.window.LogLines(), log);
  EXPECT_EQ(Differences(run.Data(), run.before), "");
  // The image was unchanged before the run, so undoing the file must bring the flag back to false
  // as well, even in the rows where kPrelude had already written a string.
  EXPECT_FALSE(run.rom.RomModified);
  ASSERT_EQ(run.reports.size(), 1u) << "later files are not read";
  EXPECT_TRUE(run.reports[0].opened);
  EXPECT_FALSE(run.reports[0].inserted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsertFailureTest,
    testing::Values(
        // No room: without .END-TEXT, every .TEXT line fails.
        FailureCase{"NoEndTextReportsTheNextLineNumber",
                    ".START-TEXT = $2F07D\n;remark\n.TEXT\nAB\n.ENDT\n", NoRoom(4)},
        FailureCase{"TextAfterFiveCommentLines", ";1\n;2\n{\n}\n// 5\n.TEXT\n", NoRoom(7)},
        FailureCase{"NoRoomForLengthByte", std::string(kPrelude) + ".END-TEXT = $2F081\n.TEXT\n",
                    NoRoom(11)},
        FailureCase{"RegionOfThreeBytesSecondEncodedByte",
                    ".START-TEXT = $2F07D\n.END-TEXT = $2F080\n.TEXT\nAB\n", NoRoom(5)},
        // Text where no string may begin.
        FailureCase{"TextBeforeStartText", ".END-TEXT = $2FC50\n.TEXT\nA\n", {kNoStart}},
        FailureCase{"TextLineOutsideBlock", std::string(kPrelude) + "AB\n", {kNoStart}},
        FailureCase{"StrayWordBeforeStartText", "hello\n", {kNoStart}},
        FailureCase{
            "MisspelledDirective", std::string(kPrelude) + ".STRAT-TEXT = $2F100\n", {kNoStart}},
        FailureCase{"TextLineAfterStartTextMinusOne",
                    std::string(kPrelude) + ".TEXT\n.START-TEXT = -1\nA\n",
                    {kNoStart}},
        // The encoder's own failure.
        FailureCase{"CharacterWithoutMatch",
                    std::string(kPrelude) + ".TEXT\nAB~A\n",
                    {"Insertion Error: 'STRING [AB~A]'.", "No match for for character '~'."}},
        // Writes outside the image.
        FailureCase{"LengthByteBeyondImage",
                    std::string(kPrelude) + ".START-TEXT = $40010\n.END-TEXT = $50000\n.TEXT\n",
                    InsertError(12, "Write position outside the ROM image.")},
        FailureCase{"LengthByteBelowImage", ".START-TEXT = -5\n.END-TEXT = 100\n.TEXT\n",
                    InsertError(4, "Write position outside the ROM image.")},
        FailureCase{"EncodedByteBeyondImage",
                    ".START-TEXT = $4000F\n.END-TEXT = $50000\n.TEXT\nA\n",
                    InsertError(5, "Write position outside the ROM image.")},
        // A string whose length byte cannot count its bytes.
        FailureCase{"StringOf256Bytes",
                    ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\n" + RawCodes(256),
                    InsertError(10, "String longer than 255 bytes.")},
        // Pointers that cannot be placed.
        FailureCase{
            "PointerWithoutPointerList",
            ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nAB\n.ENDT\n.POINTER _Label_A\n",
            InsertError(7, "No pointer list declared for this pointer.")},
        // The prelude declared one pointer, so this one is the list's second.
        FailureCase{"PointerSlotOnLastByte",
                    std::string(kPrelude) + ".PTRLIST = $4000D\n.POINTER x\n",
                    InsertError(11, "Pointer slot outside the ROM image.")},
        FailureCase{"SecondPointerSlotOnLastByte", ".PTRLIST = $4000D\n.POINTER a\n.POINTER b\n",
                    InsertError(4, "Pointer slot outside the ROM image.")},
        FailureCase{"PointerSlotFarBeyond32Bits", ".PTRLIST = $7FFFFFFF\n.POINTER a\n",
                    InsertError(3, "Pointer slot outside the ROM image.")},
        FailureCase{"PointerSlotBelowImage", ".PTRLIST = -2\n.POINTER _Label_A\n",
                    InsertError(3, "Pointer slot outside the ROM image.")}),
    test::CaseName());

// --- Successful insertions: the bytes they leave ---------------------------

struct InsertCase {
  const char* name;
  // Each text becomes a file of its own, and all of them are chosen in a single run of the
  // command.
  std::vector<std::string> scripts;
  std::optional<std::int32_t> PtrListOffset;  // from an earlier run
  std::vector<std::pair<std::size_t, Bytes>> patches;
  // False in the one row that writes nothing; a lone length byte or a lone pointer word is enough
  // to make it true.
  bool RomModified;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

const std::string kRegion = ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n";
// Two names made from this differ in their 48th character alone, so a comparison that stops
// earlier would take them for the same label.
const std::string kLongName = "_Label_" + std::string(40, 'x');

// The warnings of the cases whose script does what its user may not have
// meant, after the Log's lines of its (last) file.
Lines WarningsOf(const std::string& name) {
  const std::string emptied = " string of the image written empty by empty blocks ";
  // A script that ends before the .ENDT of its last block.
  const auto open = [](int line, int text) {
    return "Warning: line " + std::to_string(line) +
           ": the file ends inside the .TEXT block of line " + std::to_string(text) +
           ": it has no .ENDT.";
  };
  // .POINTER lines of a file without its own .PTRLIST.
  const auto earlierList = [](int line) {
    return "Warning: line " + std::to_string(line) +
           ": the file has no .PTRLIST of its own: its pointers go into the list declared before "
           "it (0x2F067), from its first slot, over the pointers written there.";
  };
  if (name == "EmptyFile" || name == "OnlyPointerBeforeStartText") {
    return {"Warning: the script holds no .TEXT block."};
  }
  if (name == "PointerListFromEarlierRun") {
    return {earlierList(1), "Warning: the script holds no .TEXT block."};
  }
  if (name == "PointerOnLastTwoBytesOfImage") {
    return {
        "Warning: line 2: pointer slots written outside the text bank (0x2C010 to 0x3000F), "
        "at 0x4000E to 0x4000F.",
        "Warning: the script holds no .TEXT block."};
  }
  if (name == "BlocksAndStrayEndt") {
    return {"Warning: line 10: 1" + emptied + "(line 10).", open(12, 11)};
  }
  if (name == "OnlyLengthByte") return {"Warning: line 3: 1" + emptied + "(line 3).", open(3, 3)};
  const auto noLabel = [](const std::string& label) {
    return "Warning: line 2: no label '" + label +
           "' in this file: pointer slot 0x2F067 keeps its bytes.";
  };
  if (name == "PointerWithoutLabelKeepsItsBytes") return {noLabel("_Label_None"), open(8, 7)};
  if (name == "LabelAndPointerDifferingInCase") return {noLabel("_Label_0000B06D"), open(7, 6)};
  if (name == "LongNamesComparedWhole") return {noLabel(kLongName + "1"), open(8, 7)};
  if (name == "LaterOfTwoLabelsWins") {
    return {
        "Warning: line 5: label _Label_A is defined again on line 8: the pointers take this "
        "one.",
        open(10, 9)};
  }
  if (name == "RegionOfThreeBytesOneEncodedByte" || name == "TwoFilesWithTheSameStart") {
    return {open(4, 3)};
  }
  if (name == "StringOf255Bytes") return {open(11, 10)};
  if (name == "SeveralPointersToOneLabel") return {open(12, 11)};
  // The second .PTRLIST's pointer is the file's second: its slot is the
  // list's second too.
  if (name == "PointerSlotFixedWhenRead") {
    return {
        "Warning: line 3: the pointers of this .PTRLIST go on counting after the file's 1 "
        "pointer before it: its first pointer takes slot 0x2F102, not 0x2F100.",
        open(12, 11)};
  }
  if (name == "DirectivesInsideBlock") {
    return {
        "Warning: line 7: this line of the block begins with '_Label_' and is read as a label "
        "in the middle of the string, not as its text.",
        open(10, 5)};
  }
  if (name == "SecondFileUsesFirstFilesPointerList") return {earlierList(3), open(6, 5)};
  if (name == "FirstFileEndsInsideBlock") return {open(8, 7)};
  return {};
}

// The warnings of the files before the last one, after their Log lines.
Lines EarlierWarningsOf(const std::string& name, std::size_t file) {
  if (file != 0) return {};
  const std::string open =
      "Warning: line 4: the file ends inside the .TEXT block of line 3: it has no .ENDT.";
  if (name == "TwoFilesWithTheSameStart" || name == "FirstFileEndsInsideBlock") return {open};
  if (name == "SecondFileUsesFirstFilesPointerList") {
    return {"Warning: line 7: the file ends inside the .TEXT block of line 6: it has no .ENDT."};
  }
  return {};
}

class InsertBytesTest : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertBytesTest, LeavesTheseBytes) {
  const InsertCase& c = GetParam();
  InsertRun run;
  run.PtrListOffset = c.PtrListOffset;
  EXPECT_EQ(run.RunScripts(c.scripts), 0);
  EXPECT_EQ(Differences(run.Data(), Patched(run.before, c.patches)), "");
  Lines log;
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    log.push_back(Inserting(run.paths[i]));
    if (i + 1 == run.paths.size()) break;
    const Lines earlier = EarlierWarningsOf(c.name, i);
    log.insert(log.end(), earlier.begin(), earlier.end());
  }
  const Lines warnings = WarningsOf(c.name);
  log.insert(log.end(), warnings.begin(), warnings.end());
  log.push_back(kProcessCompleted);
  EXPECT_EQ(run.window.LogLines(), log);
  EXPECT_EQ(run.rom.RomModified, c.RomModified);
}

// A label met before any .START-TEXT gives 0xBFF0, the word for offset 0: less 0x10, the low 14
// bits are 0x3FF0, plus 0x8000. SecondFileUsesFirstFilesPointerList shows that the list offset
// carries over while the slot count starts anew, so _Label_Y overwrites slot 0x2F067 with 0xB080,
// for 0x2F090. TwoFilesWithTheSameStart keeps three 0x0A bytes of the longer first string, as
// nothing clears old text. In StringOf255Bytes the next length byte sits at 0x2F07E + 0xFF =
// 0x2F17D.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertBytesTest,
    testing::Values(
        InsertCase{"EmptyFile", {""}, std::nullopt, {}, false},
        InsertCase{"RegionOfThreeBytesOneEncodedByte",
                   {".START-TEXT = $2F07D\n.END-TEXT = $2F080\n.TEXT\nA\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0A}}},
                   true},
        InsertCase{"StringOf255Bytes",
                   {kRegion + ".TEXT\n" + RawCodes(255) + ".TEXT\nA\n"},
                   std::nullopt,
                   {{0x2F07D, {0xFF}}, {0x2F07E, Bytes(255, 0x01)}, {0x2F17D, {0x01, 0x0A}}},
                   true},
        // Every string is counted into its own length byte; .ENDT lines
        // without a block change nothing.
        InsertCase{"BlocksAndStrayEndt",
                   {".ENDT\n" + kRegion + ".ENDT\n.TEXT\nA\nBC\n.ENDT\n.ENDT\n.TEXT\n.TEXT\ning\n"},
                   std::nullopt,
                   {{0x2F07D, {0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x01, 0x24}}},
                   true},
        // Only a length byte is written, or only a pointer word: the image
        // counts as changed all the same.
        InsertCase{
            "OnlyLengthByte", {kRegion + ".TEXT\n"}, std::nullopt, {{0x2F07D, {0x00}}}, true},
        InsertCase{"OnlyPointerBeforeStartText",
                   {".PTRLIST = $2F067\n.POINTER _Label_Z\n_Label_Z\n"},
                   std::nullopt,
                   {{0x2F067, {0xF0, 0xBF}}},
                   true},
        InsertCase{"PointerOnLastTwoBytesOfImage",
                   {".PTRLIST = $4000E\n.POINTER _Label_Z\n_Label_Z\n"},
                   std::nullopt,
                   {{0x4000E, {0xF0, 0xBF}}},
                   true},
        InsertCase{"PointerListFromEarlierRun",
                   {".POINTER _Label_Z\n_Label_Z\n"},
                   0x2F067,
                   {{0x2F067, {0xF0, 0xBF}}},
                   true},
        InsertCase{"TwoFilesWithTheSameStart",
                   {kRegion + ".TEXT\nAAAA\n", kRegion + ".TEXT\nB\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0B, 0x0A, 0x0A, 0x0A}}},
                   true},
        InsertCase{"SecondFileUsesFirstFilesPointerList",
                   {kRegion + ".PTRLIST = $2F067\n.POINTER _Label_X\n_Label_X\n.TEXT\nA\n",
                    ".START-TEXT = $2F090\n.END-TEXT = $2FC50\n.POINTER _Label_Y\n_Label_Y:\n"
                    ".TEXT\nB\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0A}}, {0x2F090, {0x01, 0x0B}}, {0x2F067, {0x80, 0xB0}}},
                   true},
        // If the second file began inside a block, its comment lines would
        // be text lines before any .START-TEXT, and fail.
        InsertCase{
            "FirstFileEndsInsideBlock",
            {kRegion + ".TEXT\nA\n",
             ";remark\n{\n}\n// remark\n.START-TEXT = $2F090\n.END-TEXT = $2FC50\n.TEXT\nB\n"},
            std::nullopt,
            {{0x2F07D, {0x01, 0x0A}}, {0x2F090, {0x01, 0x0B}}},
            true},
        InsertCase{
            "LaterOfTwoLabelsWins",
            {kRegion +
             ".PTRLIST = $2F067\n.POINTER _Label_A\n_Label_A\n.TEXT\nA\n_Label_A\n.TEXT\nB\n"},
            std::nullopt,
            {{0x2F07D, {0x01, 0x0A, 0x01, 0x0B}}, {0x2F067, {0x6F, 0xB0}}},
            true},
        InsertCase{"PointerWithoutLabelKeepsItsBytes",
                   {".PTRLIST = $2F067\n.POINTER _Label_None\n.POINTER _Label_A\n" + kRegion +
                    "_Label_A:\n.TEXT\nA\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0A}}, {0x2F069, {0x6D, 0xB0}}},
                   true},
        InsertCase{"LabelAndPointerDifferingInCase",
                   {".PTRLIST = $2F067\n.POINTER _Label_0000B06D\n" + kRegion +
                    "_label_0000B06D:\n.TEXT\nA\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0A}}},
                   true},
        // Names are compared whole, however long.
        InsertCase{"LongNamesComparedWhole",
                   {".PTRLIST = $2F067\n.POINTER " + kLongName + "1\n.POINTER " + kLongName +
                    "2\n" + kRegion + kLongName + "2:\n.TEXT\nA\n"},
                   std::nullopt,
                   {{0x2F07D, {0x01, 0x0A}}, {0x2F069, {0x6D, 0xB0}}},
                   true},
        InsertCase{
            "SeveralPointersToOneLabel",
            {".PTRLIST = $2F067\n.POINTER _Label_A\n.POINTER _Label_B\n.POINTER _Label_A\n" +
             kRegion + "_Label_B\n.TEXT\nA\n_Label_A\n.TEXT\nB\n"},
            std::nullopt,
            {{0x2F07D, {0x01, 0x0A, 0x01, 0x0B}}, {0x2F067, {0x6F, 0xB0, 0x6D, 0xB0, 0x6F, 0xB0}}},
            true},
        // A later .PTRLIST moves only the pointers declared after it, and
        // they go on counting from the file's first pointer.
        InsertCase{
            "PointerSlotFixedWhenRead",
            {".PTRLIST = $2F067\n.POINTER _Label_A\n.PTRLIST = $2F100\n.POINTER _Label_B\n" +
             kRegion + "_Label_A\n.TEXT\nA\n_Label_B\n.TEXT\nB\n"},
            std::nullopt,
            {{0x2F07D, {0x01, 0x0A, 0x01, 0x0B}}, {0x2F067, {0x6D, 0xB0}}, {0x2F102, {0x6F, 0xB0}}},
            true},
        // Directives act inside a block: a label there takes an address in
        // the middle of the string, and .START-TEXT moves WritePos while the
        // bytes still count into the open string.
        InsertCase{"DirectivesInsideBlock",
                   {kRegion + ".PTRLIST = $2F067\n.POINTER _Label_M\n.TEXT\nA\n_Label_M\nB\n"
                              ".START-TEXT = $2F090\nC\n"},
                   std::nullopt,
                   {{0x2F07D, {0x03, 0x0A, 0x0B}}, {0x2F090, {0x0C}}, {0x2F067, {0x6F, 0xB0}}},
                   true}),
    test::CaseName());

// --- Undo of a failed file -------------------------------------------------

TEST(InsertTextCommand, FailedSecondFileIsUndoneAndTheFirstStays) {
  InsertRun run;
  const std::string first = kRegion + ".PTRLIST = $2F067\n.POINTER _Label_A\n.POINTER _Label_B\n" +
                            "_Label_A\n.TEXT\nAB\n_Label_B\n.TEXT\nCD\n";
  // Overwrites the first file's strings, moves back inside its own block
  // (so its bytes land on its length byte, which then counts on), and fails.
  const std::string second =
      kRegion + "_Label_B\n.TEXT\nDDDD\n.START-TEXT = $2F07D\nCC\n" + ".START-TEXT = $2F07E\nA~\n";
  EXPECT_EQ(run.RunScripts({first, second}), -1);

  const Bytes afterFirst = Patched(run.before, {{0x2F07D, {0x02, 0x0A, 0x0B, 0x02, 0x0C, 0x0D}},
                                                {0x2F067, {0x6D, 0xB0, 0x70, 0xB0}}});
  EXPECT_EQ(Differences(run.Data(), afterFirst), "");
  EXPECT_TRUE(run.rom.RomModified) << "the first file's changes are still unsaved";
  EXPECT_EQ(run.window.LogLines(),
            (Lines{Inserting(run.paths[0]),
                   "Warning: line 11: the file ends inside the .TEXT block of line 10: it has no "
                   ".ENDT.",
                   Inserting(run.paths[1]), "Insertion Error: 'STRING [A~]'.",
                   "No match for for character '~'.", kUndone}))
      << "the failed file changed nothing: what it would have done is no warning";
  ASSERT_EQ(run.reports.size(), 2u);
  EXPECT_TRUE(run.reports[0].inserted);
  EXPECT_FALSE(run.reports[1].inserted);
  // The report tells how far the failed file got.
  EXPECT_EQ(run.reports[1].StartOffset, 0x2F07E);
  EXPECT_EQ(run.reports[1].HighestWritePos, 0x2F082);
  ASSERT_EQ(run.reports[1].strings.size(), 1u);
  EXPECT_EQ(run.reports[1].strings[0].offset, 0x2F07D);
  // "~" counts as its one byte.
  EXPECT_EQ(run.reports[1].strings[0].length, 8);
  EXPECT_EQ(run.reports[1].strings[0].label, "_Label_B");
}

// A second file whose pointer list lands on the strings the first file of
// the same command wrote: done, as the script says, and told.
TEST(InsertTextCommand, PointerSlotOnAnEarlierFilesStringIsWarned) {
  InsertRun run;
  const std::string first = kRegion + ".TEXT\nABCDABCD\n.ENDT\n";
  const std::string second =
      ".START-TEXT = $2F100\n.END-TEXT = $2FC50\n.PTRLIST = $2F07D\n"
      ".POINTER _Label_A\n.POINTER _Label_A\n_Label_A:\n.TEXT\nA\n.ENDT\n";
  EXPECT_EQ(run.RunScripts({first, second}), 0);
  EXPECT_EQ(run.window.LogLines(),
            (Lines{Inserting(run.paths[0]), Inserting(run.paths[1]),
                   "Warning: line 4: pointer slot 0x2F07D inside a string that '" + run.paths[0] +
                       "' wrote (0x2F07D to 0x2F085).",
                   kProcessCompleted}));
  // _Label_A: 0x2F100 is 0xB0F0; the first string (8, then ABCDABCD) loses
  // its length byte and its first three bytes.
  EXPECT_EQ(Differences(run.Data(),
                        Patched(run.before,
                                {{0x2F07D, {0xF0, 0xB0, 0xF0, 0xB0, 0x0D, 0x0A, 0x0B, 0x0C, 0x0D}},
                                 {0x2F100, {0x01, 0x0A}}})),
            "");

  // Each file on its own: no earlier strings, no warning.
  InsertRun alone;
  EXPECT_EQ(alone.RunScripts({second}), 0);
  EXPECT_EQ(alone.window.LogLines(), (Lines{Inserting(alone.paths[0]), kProcessCompleted}));
}

// Every write keeps the loaded bytes of its pages first, the undo of a
// failed file's included, so that a patch from the file as it was loaded can
// still be made (Export IPS/BPS patch, h4text-cli insert --ips).
TEST(InsertTextCommand, LoadedBytesOutliveEveryWrite) {
  InsertRun run;
  const auto expectLoadedBytes = [&run](const char* when) {
    // Rebuild works from the current image, which by now holds the inserted text, and must arrive
    // at the bytes of before. The ASSERT after it leaves the lambda alone, not the test, but it
    // does keep the empty optional from being dereferenced.
    const std::optional<Bytes> loaded = run.rom.Buffers->Loaded.Rebuild(run.Data());
    ASSERT_TRUE(loaded.has_value()) << when;
    EXPECT_EQ(Differences(*loaded, run.before), "") << when;
  };
  ASSERT_EQ(run.RunScripts({kWorkedExample}), 0);
  // Without a real change in the image the check that follows would pass trivially.
  ASSERT_NE(Differences(run.Data(), run.before), "");
  expectLoadedBytes("after an insertion");
  const std::string first = kRegion + ".PTRLIST = $2F067\n.POINTER _Label_A\n_Label_A\n.TEXT\nAB\n";
  const std::string failing = kRegion + ".TEXT\nDDDD\nA~\n";
  // The first file stays and the second is undone, so this one run covers both ordinary writes and
  // the writes that restore bytes.
  ASSERT_EQ(run.RunScripts({first, failing}), -1);
  expectLoadedBytes("after an insertion and a failed one");
}

TEST(InsertTextCommand, FailedFileKeepsAnUnsavedImageMarkedChanged) {
  InsertRun run;
  // The flag is already set, as after an earlier unsaved edit. Undo has to restore the value it
  // had before the file, since clearing it would make those earlier changes look saved.
  run.rom.RomModified = true;
  EXPECT_EQ(run.RunScripts({kRegion + ".TEXT\nA~\n"}), -1);
  EXPECT_TRUE(run.rom.RomModified);
  EXPECT_EQ(Differences(run.Data(), run.before), "");
}

// --- State across runs -----------------------------------------------------

TEST(InsertTextCommand, PointerListOutlivesTheCommand) {
  InsertRun run;
  // A script with nothing but the list directive succeeds and leaves its offset behind for the
  // next run.
  EXPECT_EQ(run.RunScripts({".PTRLIST = $2F067\n"}), 0);
  EXPECT_EQ(run.PtrListOffset, 0x2F067);
  // A second run of the command, as a later menu click.
  EXPECT_EQ(run.RunScripts({".POINTER _Label_A\n.POINTER _Label_A\n_Label_A\n"}), 0);
  // The two pointers fill the slots 0x2F067 and 0x2F069, two bytes apart. Neither run has a
  // .START-TEXT, so both words are the 0xBFF0 that offset 0 gives.
  EXPECT_EQ(Differences(run.Data(), Patched(run.before, {{0x2F067, {0xF0, 0xBF, 0xF0, 0xBF}}})),
            "");
}

// --- One file without dialogs ------------------------------------------------

TEST(InsertScriptFile, InsertsOneFileWithoutAskingAnything) {
  InsertRun run;
  const std::vector<std::string> paths =
      run.Files({kRegion + "_Label_Q\n.TEXT\nAB\n.TEXT\n.ENDT\n_Label_R\n;x\n.TEXT\nC\n"});
  const EncodeIndex index(run.table);
  InsertFileReport report;
  report.strings.push_back({1, 2, "left over"});
  EXPECT_EQ(InsertScriptFile(run.rom, index, run.PtrListOffset, paths[0], run.window, report), 0);

  EXPECT_TRUE(run.window.dialogs.empty());
  EXPECT_EQ(run.window.LogLines(),
            (Lines{Inserting(paths[0]),
                   "Warning: line 6: 1 string of the image written empty by empty blocks (line 6).",
                   "Warning: line 11: the file ends inside the .TEXT block of line 10: it has no "
                   ".ENDT."}))
      << "no closing line of its own";
  EXPECT_EQ(Differences(run.Data(),
                        Patched(run.before, {{0x2F07D, {0x02, 0x0A, 0x0B, 0x00, 0x01, 0x0C}}})),
            "");
  EXPECT_TRUE(report.inserted);
  ASSERT_EQ(report.strings.size(), 3u);
  const std::pair<int, std::string> expected[] = {{2, "_Label_Q"}, {0, ""}, {1, "_Label_R"}};
  const std::int32_t offsets[] = {0x2F07D, 0x2F080, 0x2F081};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(report.strings[i].offset, offsets[i]) << i;
    EXPECT_EQ(report.strings[i].length, expected[i].first) << i;
    EXPECT_EQ(report.strings[i].label, expected[i].second) << i;
  }
  EXPECT_EQ(report.HighestWritePos, 0x2F083);
}

TEST(InsertScriptFile, ImageWithoutBuffersIsNeverWritten) {
  RomImage rom;
  rom.RomPath = "/fixture/game.nes";
  rom.RomSize = kImageSize;
  ScriptedWindow window;
  TempDir dir;
  const std::string path = dir.File("script.txt");
  test::WriteFileText(path, kRegion + ".TEXT\nA\n");
  std::optional<std::int32_t> PtrListOffset;
  InsertFileReport report;
  // The index and the table it is built from are temporaries that live until the whole call
  // expression ends, so both are valid throughout the insertion.
  EXPECT_EQ(InsertScriptFile(rom, EncodeIndex(Table()), PtrListOffset, path, window, report), -1);
  EXPECT_EQ(window.LogLines(), (Lines{Inserting(path),
                                      "[4] Insert Error: Write position outside "
                                      "the ROM image.",
                                      kRevise, kUndone}));
  EXPECT_FALSE(rom.RomModified);
}

}  // namespace
}  // namespace h4

namespace h4 {
namespace {

// Each report counts its file's Log lines, so that a frontend can find each
// warning's line: the files' lines follow one another, each file's warnings
// last, whether the file got through, failed or could not be opened.
TEST(InsertTextCommand, EachReportCountsItsFilesLogLines) {
  const std::string region = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";
  const std::vector<std::vector<std::string>> runs = {
      {region + ".TEXT\r\nA[$4]B\r\n[$Z]\r\n", region + ".TEXT\r\nAB\r\n.ENDT\r\n",
       region + ".TEXT\r\n[$4]A~\r\n"},
      {region + ".TEXT\r\n[$4]\r\n"},
  };
  for (const std::vector<std::string>& scripts : runs) {
    InsertRun run;
    std::vector<std::string> paths = run.Files(scripts);
    if (scripts.size() == 1) paths.push_back(run.dir.File("missing.txt"));
    static_cast<void>(run.Run(paths));
    const Lines log = run.window.LogLines();
    ASSERT_EQ(run.reports.size(), paths.size());
    std::size_t at = 0;
    for (const InsertFileReport& report : run.reports) {
      SCOPED_TRACE(report.path);
      ASSERT_LE(at + report.logLines, log.size());
      if (report.opened) {
        EXPECT_EQ(log[at], Inserting(report.path));
      }
      if (report.inserted) {
        for (std::size_t w = 0; w < report.warnings.size(); ++w) {
          EXPECT_EQ(log[at + report.logLines - report.warnings.size() + w],
                    WarningLogLine(report.warnings[w]));
        }
      } else if (report.opened) {
        // The undo line, then the warnings the Log shows for a failed file.
        const std::vector<InsertWarning> logged = LoggedWarnings(report);
        EXPECT_EQ(log[at + report.logLines - logged.size() - 1], kUndone);
        for (std::size_t w = 0; w < logged.size(); ++w) {
          EXPECT_EQ(log[at + report.logLines - logged.size() + w], WarningLogLine(logged[w]));
        }
      }
      at += report.logLines;
    }
    EXPECT_EQ(at, log.size()) << "nothing after the failed file";
  }
}

}  // namespace
}  // namespace h4
