// Runs the built h4text-cli insert as a user would: exit code, standard error
// byte for byte, and the files it writes or leaves alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/program.h"
#include "support/bps_apply.h"
#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/cycle_fixture.h"
#include "support/ips_apply.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"
#include "support/text_bank_fixture.h"

namespace h4 {
namespace {

using test::CliResult;
using test::ReadFileBytes;
using test::ReadFileString;
using test::Substitute;
using test::TempDir;
using test::WriteFileBytes;
using test::WriteFileText;
using Bytes = std::vector<std::uint8_t>;

// The usage test searches standard error for this text as one piece, so the leading spaces, the
// option order and the line feed all have to match what the program prints.
constexpr char kUsageLine[] = "       h4text-cli insert ROM TABLE SCRIPT... [-o OUT]\n";
constexpr char kScript[] =
    ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n.PTRLIST = $2F067\r\n"
    ".POINTER _Label_0000B06D\r\n_Label_0000B06D:\r\n.TEXT\r\nBAing\r\n.ENDT\r\n";

// A failed stat is reported with EXPECT because the fatal ASSERT macros can only be used in
// functions returning void. The zeroed struct then makes the result 0 instead of an indeterminate
// value. The word struct is needed since the function stat hides the type of the same name.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// Every test gets its own directory holding a ROM, a table and a script, runs the program there
// through Run, and then compares exit code, streams and files. original_ is the in-memory copy of
// the ROM taken before any run, so it serves both as the proof that a file was left alone and as
// the base on which expected images are built. The parameterised suites below derive from this
// class and add only their case data.
class InsertSubcommandTest : public testing::Test {
 protected:
  // Runs before each test on a new fixture object, so a test may overwrite any of the three files
  // without affecting the next one.
  void SetUp() override {
    rom_ = dir_.File("game.nes");
    table_ = dir_.File("game.tbl");
    script_ = dir_.File("script.txt");
    original_ = test::SampleBankImage();
    WriteFileBytes(rom_, original_);
    WriteFileText(table_, test::SampleBankTableFile());
    WriteFileText(script_, kScript);
  }

  // The third argument makes the temporary directory the working directory. Tests can therefore
  // pass short names such as "game.nes", and outputs given by a relative name land where dir_.File
  // finds them.
  CliResult Run(const std::vector<std::string>& args) {
    return test::RunCli(dir_, args, dir_.path());
  }

  // The image kScript makes of the sample bank: BAing at 0xB06D, pointer 0
  // unchanged (it already named 0xB06D).
  Bytes Inserted() const {
    // The first byte is the string's length in codes, not in characters: BAing is five characters
    // but three codes, 0x0B for B, 0x0A for A and the single code 0x24 for "ing". File offset
    // 0x2F07D is pointer value 0xB06D plus 0x24010, a distance that holds for the other offsets
    // used here too.
    Bytes image = original_;
    const Bytes string = {0x03, 0x0B, 0x0A, 0x24};
    std::copy(string.begin(), string.end(), image.begin() + 0x2F07D);
    return image;
  }

  // The log shows full paths even when the command line gave a bare "game.nes", which is why
  // callers pass rom_ in both cases. Reports and the file:line:column messages differ: they repeat
  // the name as it was typed.
  std::string LoadLines(const std::string& rom) const {
    return "'" + rom + "' loaded successfully!\n" + kProcessCompleted + "\nTable file '" + table_ +
           "' loaded successfully!\n";
  }

  TempDir dir_;
  std::string rom_;
  std::string table_;
  std::string script_;
  Bytes original_;
};

// With neither -o nor a patch option the ROM itself is the output. The saving line shows just the
// file name, although the ROM was given here by its full path.
TEST_F(InsertSubcommandTest, WritesBackOverRom) {
  const CliResult result = Run({"insert", rom_, table_, script_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\n" + kProcessCompleted +
                            "\nROM data was saved to 'game.nes'.\n");
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), Inserted()));
}

// The option stands before the positional arguments here and after them in most other tests, so
// both placements are covered. Comparing the ROM with original_ shows that -o redirects the save
// instead of adding a second one.
TEST_F(InsertSubcommandTest, WritesToOutAndLeavesRomAlone) {
  const CliResult result = Run({"insert", "-o", "new.nes", rom_, table_, script_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\n" + kProcessCompleted +
                            "\nROM data was saved to 'new.nes'.\n");
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_));
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(dir_.File("new.nes")), Inserted()));
}

TEST_F(InsertSubcommandTest, OutOrPatchIntoADeviceLeavesTheDevice) {
  // A program that saves by moving a new file over the old name would turn /dev/null into a
  // regular file. The check for a character device catches that, which a successful exit code
  // alone would not.
  for (const char* option : {"-o", "--ips"}) {
    SCOPED_TRACE(option);
    const CliResult result = Run({"insert", rom_, table_, script_, option, "/dev/null"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(ReadFileBytes(rom_) == original_);
  }
  // /dev/full accepts being opened and then fails each write with ENOSPC, so this reaches the
  // write error path and not the open error path: the message says "Could not write", where a
  // missing folder gives "Could not open".
  const CliResult full = Run({"insert", rom_, table_, script_, "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\n" + kProcessCompleted +
                          "\nError: Could not write ROM '/dev/full'.\n"
                          "       No space left on device.\n");
}

TEST_F(InsertSubcommandTest, OutWithAVeryLongNameIsReplacedWhole) {
  // The name is 250 characters long (246 plus ".nes"), close to the usual limit of 255 for one
  // path component. A temporary name made by adding more than five characters to it would be too
  // long to create, so the replacement has to work without that.
  const std::string out = dir_.File(std::string(246, 'L') + ".nes");
  // The old file is shorter than the image and filled with another value, so leftovers or a
  // partial write would show up in the comparison.
  WriteFileBytes(out, Bytes(1000, 0x55));
  // Writing into the existing file keeps its inode number. A new file made while the old one still
  // exists must have a different number, so the later inequality tells replacement from
  // overwriting.
  const ino_t inode = InodeOf(out);
  const CliResult result = Run({"insert", rom_, table_, script_, "-o", out});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(ReadFileBytes(out) == Inserted());
  EXPECT_NE(InodeOf(out), inode) << "written in place instead of replaced by a new file";
}

TEST_F(InsertSubcommandTest, InsertsScriptsInTheOrderGiven) {
  // This script writes the one-code string B at the same offset as the first script's BAing, so
  // the result depends on which of them runs last.
  WriteFileText(dir_.File("second.txt"),
                ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nB\n.ENDT\n");
  const CliResult result = Run({"insert", "game.nes", "game.tbl", "script.txt", "second.txt"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\nInserting '" +
                            dir_.File("second.txt") + "'.\n" + kProcessCompleted +
                            "\nROM data was saved to 'game.nes'.\n");
  // The second script leaves 01 0B at the start, and the 0A 24 behind it remain from the first
  // script because the rest of the region is not cleared. In the opposite order the bytes would be
  // 03 0B 0A 24. The assignment at 0x2F07E repeats a value already there, to spell out the whole
  // second string.
  Bytes expected = Inserted();
  expected[0x2F07D] = 0x01;
  expected[0x2F07E] = 0x0B;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), expected));
}

// --- Dry runs ---------------------------------------------------------------

// The room report of kScript on the sample bank: one string of 3 bytes,
// written from 0x2F07D; the region's last usable byte is 0x2FC4E.
constexpr char kScriptReport[] =
    "script.txt: inserted\n"
    "  region:  0x2F07D to 0x2FC50, 3026 bytes of room\n"
    "  used:    4 bytes in 1 string\n"
    "  left:    3022 bytes\n"
    "  Translated: 1 of 1 string\n"
    "  longest strings (bytes, string number, label):\n"
    "        3    #1  _Label_0000B06D\n";

TEST_F(InsertSubcommandTest, DryRunReportsRoomAndWritesNothing) {
  // The --bps row reuses the name out.ips on purpose, so the two existence checks at the end of
  // the loop cover all the output options. The first, empty row covers the default of saving over
  // the ROM.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{},
                                                {"-o", "out.nes"},
                                                {"--ips", "out.ips"},
                                                {"--bps", "out.ips"}}) {
    std::vector<std::string> args = {"insert", "--dry-run", "game.nes", "game.tbl", "script.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, kScriptReport);
    // The Log of a real run, up to the saving that a dry run leaves out.
    EXPECT_EQ(result.err,
              LoadLines(rom_) + "Inserting '" + script_ + "'.\n" + kProcessCompleted + "\n");
    EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_))
        << "the cartridge file was changed";
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.ips")));
  }
}

// A FIFO named as the script or the image is waited for, as any program
// that reads one waits: a writer that comes only after the companion
// started is read to its end, once, by the dry run and by the real run
// alike, and an image from a pipe loads whole though its size is not known
// before it ends.
TEST_F(InsertSubcommandTest, AFifoWhoseWriterComesLaterIsReadWhole) {
  // Each row picks which input is the pipe and whether the run is a dry one. The image row is a
  // real run, so its written output can be compared byte for byte.
  struct Row {
    const char* name;
    bool image;  // the FIFO is the image (else the script)
    bool dryRun;
  };
  const Row rows[] = {
      {"ScriptDryRun", false, true}, {"Script", false, false}, {"Image", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The name differs from row to row because mkfifo fails when the path already exists.
    const std::string fifo = dir_.File(std::string(row.name) + ".fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The Script row saves over the ROM, so it is put back before each row to keep the rows
    // independent of their order.
    WriteFileBytes(rom_, original_);
    const std::string bytes =
        row.image ? std::string(original_.begin(), original_.end()) : std::string(kScript);
    // The writer waits until the companion has looked at the FIFO, then
    // opens it once something reads it and writes (giving up after 10 s).
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int fd = -1;
      // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for reading, so
      // the loop retries every 5 ms until the program opens it. A blocking open would wait without
      // end if the program exited without touching the FIFO, and the join below would hang.
      while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (fd < 0) return;
      // The image is 262160 bytes, more than a pipe holds by default on Linux, so one write may
      // take only part of it and a later one may fail because the pipe is full. The offset
      // advances by what was really taken, and the deadline ends the loop if the reader stops
      // reading.
      for (std::size_t at = 0; at < bytes.size() && std::chrono::steady_clock::now() < deadline;) {
        const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (wrote > 0) {
          at += static_cast<std::size_t>(wrote);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
      ::close(fd);
    });
    std::vector<std::string> args = {"insert", row.image ? fifo : "game.nes", "game.tbl",
                                     row.image ? "script.txt" : fifo};
    if (row.dryRun) args.push_back("--dry-run");
    // Saving goes to the ROM path by default, which is the FIFO in this row, so the result needs a
    // file of its own.
    if (row.image) args.insert(args.end(), {"-o", "out.nes"});
    const CliResult result = Run(args);
    // The program sees the end of its input when the writer closes the descriptor, so the thread
    // has to work alongside Run. It is joined only after Run has returned.
    writer.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (row.dryRun) {
      // The report names the script as it was given, here the full path of the FIFO, so that path
      // takes the place of "script.txt" in the shared text.
      EXPECT_EQ(result.out, Substitute(kScriptReport, "script.txt", fifo));
    } else {
      EXPECT_TRUE(
          test::SameBytes(ReadFileBytes(row.image ? dir_.File("out.nes") : rom_), Inserted()));
    }
  }
}

// A dry run exits as the real run would, and reports every file it tried,
// the failed one with what it reached.
TEST_F(InsertSubcommandTest, DryRunOfAFailingScriptExitsWithOne) {
  // Room for five bytes: "BA" takes three, "AB" stops after its first code;
  // the whole file needs eight.
  WriteFileText(dir_.File("full.txt"),
                ".START-TEXT = $2F07D\n.END-TEXT = $2F083\n_Label_x:\n.TEXT\nBA\n.TEXT\nAB\n"
                ".TEXT\nA\n");
  const CliResult result =
      Run({"insert", "game.nes", "game.tbl", "script.txt", "full.txt", "none.txt", "--dry-run"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, std::string(kScriptReport) +
                            "\n"
                            "full.txt: failed\n"
                            "  region:  0x2F07D to 0x2F083, 5 bytes of room\n"
                            "  used:    8 bytes in 3 strings\n"
                            "  left:    none, 3 bytes over\n"
                            "  Translated: 3 of 3 strings\n"
                            "  longest strings (bytes, string number, label):\n"
                            "        2    #1  _Label_x\n"
                            "        2    #2  (no label)\n"
                            "        1    #3  (no label)\n");
  EXPECT_TRUE(result.err.ends_with(
      "[8] Insert Error: Maximum position reached with data remaining. \n"
      "              Revise the script and try again. \n"
      "       Changes from this file were undone.\n"
      "full.txt:7:2: error: the text does not fit in the region (.END-TEXT 0x2F083)\n"))
      << result.err;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_));
}

// A script that could not be read has no region or strings to report, so its entry is a single
// line and not the usual block of figures.
TEST_F(InsertSubcommandTest, DryRunNamesAScriptThatCannotBeOpened) {
  const CliResult result = Run({"insert", "--dry-run", "game.nes", "game.tbl", "none.txt"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "none.txt: could not be opened\n");
}

TEST_F(InsertSubcommandTest, DryRunWithFullStandardOutputFails) {
  // The last argument sends the program's standard output to /dev/full, where writing fails for
  // lack of space. The insertion itself succeeds, so the exit code of 1 comes from the lost report
  // alone.
  const CliResult result =
      test::RunCli(dir_, {"insert", "--dry-run", "game.nes", "game.tbl", "script.txt"}, dir_.path(),
                   "/dev/full");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.err.ends_with("h4text-cli: could not write the room report to standard output.\n"
                           "       No space left on device.\n"))
      << result.err;
}

TEST_F(InsertSubcommandTest, DryRunIntoAnInputIsRefused) {
  for (const char* input : {"game.nes", "game.tbl", "script.txt"}) {
    SCOPED_TRACE(input);
    // Kept to show that the refusal comes before a single byte of the report reaches the file.
    const std::vector<std::uint8_t> before = ReadFileBytes(dir_.File(input));
    // The shell does the redirection, with the program's path as $0 and the input's name as $1. It
    // must append with >>, because a plain > would empty the input before the program started and
    // could refuse. The exit code is 2, as for a wrong command line, and not the 1 of a failed
    // insertion.
    const CliResult result =
        test::RunProgram(dir_, "/bin/sh",
                         {"-c", "\"$0\" insert --dry-run game.nes game.tbl script.txt >> \"$1\"",
                          H4_CLI_PATH, input},
                         dir_.path());
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.starts_with(
        "h4text-cli insert: standard output must not be the ROM, TABLE or a SCRIPT file\n"))
        << result.err;
    EXPECT_EQ(ReadFileBytes(dir_.File(input)), before);
  }
}

// --- IPS patches --------------------------------------------------------------

// The patch, applied to the cartridge file as it was, gives the image that
// a plain insert writes; the cartridge file itself is left alone.
TEST_F(InsertSubcommandTest, IpsPatchGivesTheImageAPlainInsertWrites) {
  // Two scripts: strings at the region's start and a pointer moved, so the
  // patch holds records far apart.
  WriteFileText(dir_.File("second.txt"),
                ".START-TEXT = $2F500\n.END-TEXT = $2FC50\n.PTRLIST $2F067\n"
                ".POINTER _Label_a\n.POINTER _Label_b\n"
                "_Label_a\n.TEXT\nABBA\n_Label_b\n.TEXT\nBing\n.ENDT\n");
  const CliResult plain =
      Run({"insert", "game.nes", "game.tbl", "script.txt", "second.txt", "-o", "plain.nes"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const CliResult patched =
      Run({"insert", "game.nes", "game.tbl", "script.txt", "second.txt", "--ips", "out.ips"});
  EXPECT_EQ(patched.exitCode, 0) << patched.err;
  EXPECT_EQ(patched.out, "");
  // The log of a patch run ends after the processing line. There is no "ROM data was saved" line,
  // since no ROM is written.
  EXPECT_EQ(patched.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\nInserting '" +
                             dir_.File("second.txt") + "'.\n" + kProcessCompleted + "\n");
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_)) << "the cartridge file was changed";

  const Bytes expected = ReadFileBytes(dir_.File("plain.nes"));
  // If the scripts changed nothing, an empty patch would pass the comparison below, so the test
  // stops here in that case.
  ASSERT_FALSE(expected == original_);
  std::vector<test::IpsRecord> records;
  const Bytes applied =
      test::ApplyIpsPatch(ReadFileBytes(dir_.File("out.ips")), original_, records);
  EXPECT_TRUE(test::SameBytes(applied, expected));
  // The pointers and the strings are far apart with unchanged bytes between them. At least two
  // records show that the patch holds the separate changes and not one block spanning everything.
  EXPECT_GE(records.size(), 2u);
}

// Scripts that change nothing make a patch of nothing but its frame.
TEST_F(InsertSubcommandTest, IpsPatchOfNoChangeIsEmpty) {
  WriteFileText(dir_.File("same.txt"), ".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nABing\n");
  Bytes image = original_;
  // These are the bytes the script will produce for ABing: length 3, then 0A for A, 0B for B and
  // 24 for "ing". With them already in the ROM the insertion rewrites equal values and leaves no
  // difference to record.
  image[0x2F07D] = 0x03;
  image[0x2F07E] = 0x0A;
  image[0x2F07F] = 0x0B;
  image[0x2F080] = 0x24;
  WriteFileBytes(rom_, image);
  const CliResult result = Run({"insert", "game.nes", "game.tbl", "same.txt", "--ips", "out.ips"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // An IPS file opens with the five letters PATCH and closes with EOF, and the records would stand
  // between them.
  EXPECT_EQ(ReadFileString(dir_.File("out.ips")), "PATCHEOF");
}

// --- BPS patches --------------------------------------------------------------

// The BPS patch, applied to the cartridge file as it was, gives the same
// bytes as -o writes, and is refused by any other image.
TEST_F(InsertSubcommandTest, BpsPatchGivesTheImageAPlainInsertWrites) {
  // The same pair of scripts as in the IPS test, so both formats are checked on changes lying far
  // apart.
  WriteFileText(dir_.File("second.txt"),
                ".START-TEXT = $2F500\n.END-TEXT = $2FC50\n.PTRLIST $2F067\n"
                ".POINTER _Label_a\n.POINTER _Label_b\n"
                "_Label_a\n.TEXT\nABBA\n_Label_b\n.TEXT\nBing\n.ENDT\n");
  const CliResult plain =
      Run({"insert", "game.nes", "game.tbl", "script.txt", "second.txt", "-o", "plain.nes"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const CliResult patched =
      Run({"insert", "game.nes", "game.tbl", "script.txt", "second.txt", "--bps", "out.bps"});
  EXPECT_EQ(patched.exitCode, 0) << patched.err;
  EXPECT_EQ(patched.out, "");
  EXPECT_EQ(patched.err, LoadLines(rom_) + "Inserting '" + script_ + "'.\nInserting '" +
                             dir_.File("second.txt") + "'.\n" + kProcessCompleted + "\n");
  EXPECT_TRUE(ReadFileBytes(rom_) == original_) << "the cartridge file was changed";

  const Bytes expected = ReadFileBytes(dir_.File("plain.nes"));
  // Equal images would make the CRC refusal below impossible to observe, besides letting a patch
  // without changes pass.
  ASSERT_FALSE(expected == original_);
  const Bytes patch = ReadFileBytes(dir_.File("out.bps"));
  const test::BpsResult applied = test::ApplyBpsPatch(patch, original_);
  EXPECT_EQ(applied.error, "");
  EXPECT_TRUE(applied.target == expected);
  // A BPS patch stores a checksum of its source, unlike IPS. The finished image is used as the
  // wrong source because it has the right size and differs only in the inserted bytes, so the
  // checksum is what has to tell them apart.
  EXPECT_EQ(test::ApplyBpsPatch(patch, expected).error, "source CRC mismatch");
}

// A failed step exits with 1 after its lines, and no file is written.
struct FailureCase {
  const char* name;
  // "{rom}", "{table}", "{script}" and "{dir}" stand for the fixture's paths.
  std::vector<std::string> args;
  // The whole of standard error, compared for equality after filling, so lines that are missing,
  // added or out of order all fail the case.
  std::string err;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// failure messages, in place of a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

// Adds the placeholder step to the common fixture. The same filling is applied to arguments and
// expected text, so the two cannot disagree about a path.
class InsertCliFailureTest : public InsertSubcommandTest,
                             public testing::WithParamInterface<FailureCase> {
 protected:
  std::string Fill(const std::string& text) const {
    std::string filled = Substitute(text, "{rom}", rom_);
    filled = Substitute(filled, "{table}", table_);
    filled = Substitute(filled, "{script}", script_);
    return Substitute(filled, "{dir}", dir_.path());
  }
};

TEST_P(InsertCliFailureTest, ExitsWithOneAndWritesNothing) {
  WriteFileText(dir_.File("bad.txt"), ".START-TEXT = $2F090\n.END-TEXT = $2FC50\n.TEXT\nAB~\n");
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) args.push_back(Fill(arg));
  const CliResult result = Run(args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, Fill(GetParam().err));
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_)) << "the cartridge file was changed";
  // The cases that name an output inside the temporary directory all use out.nes, even the one
  // that asks for an IPS patch, so this one check covers them.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
}

// The same opening lines that LoadLines builds, written with placeholders because no fixture
// exists when the cases are made.
const std::string kLoaded = "'{rom}' loaded successfully!\n" + std::string(kProcessCompleted) +
                            "\nTable file '{table}' loaded successfully!\n";

// The cases follow the run from step to step: opening the ROM, the table and the script,
// inserting, then saving. Each expected text holds the log up to the point of failure, so a case
// also shows how far the run got. The three missing-folder cases fail only when the output is
// opened, which is why the processing line comes before their error.
INSTANTIATE_TEST_SUITE_P(
    Failures, InsertCliFailureTest,
    testing::Values(
        FailureCase{"RomMissing",
                    {"insert", "{dir}/none.nes", "{table}", "{script}", "-o", "{dir}/out.nes"},
                    "Error: Could not open ROM file.\n"
                    "       '{dir}/none.nes'\n"
                    "       No such file or directory.\n"},
        FailureCase{"TableMissing",
                    {"insert", "{rom}", "{dir}/none.tbl", "{script}", "-o", "{dir}/out.nes"},
                    "'{rom}' loaded successfully!\n" + std::string(kProcessCompleted) +
                        "\nError: Could not open TABLE file '{dir}/none.tbl'.\n"
                        "       No such file or directory.\n"},
        FailureCase{"ScriptMissing",
                    {"insert", "{rom}", "{table}", "{dir}/none.txt"},
                    kLoaded + "Error: Could not open INPUT TEXT file.\n"
                              "       Fix the error before continuing.\n"
                              "       '{dir}/none.txt'\n"
                              "       No such file or directory.\n"
                              "{dir}/none.txt: error: could not open the file\n"},
        // The first script got through, the second failed: nothing is written.
        FailureCase{
            "SecondScriptFails",
            {"insert", "{rom}", "{table}", "{script}", "{dir}/bad.txt", "-o", "{dir}/out.nes"},
            kLoaded + "Inserting '{script}'.\nInserting '{dir}/bad.txt'.\n" +
                "Insertion Error: 'STRING [AB~]'.\nNo match for for character '~'.\n" +
                "       Changes from this file were undone.\n" +
                "{dir}/bad.txt:4:3: error: no table entry for the character '~' (byte 7E)\n"},
        FailureCase{"PatchAfterAFailedScript",
                    {"insert", "{rom}", "{table}", "{dir}/bad.txt", "--ips", "{dir}/out.nes"},
                    kLoaded + "Inserting '{dir}/bad.txt'.\n" +
                        "Insertion Error: 'STRING [AB~]'.\nNo match for for character '~'.\n" +
                        "       Changes from this file were undone.\n" +
                        "{dir}/bad.txt:4:3: error: no table entry for the character '~' (byte "
                        "7E)\n"},
        FailureCase{"BpsPatchInMissingFolder",
                    {"insert", "{rom}", "{table}", "{script}", "--bps", "{dir}/no/such/out.bps"},
                    kLoaded + "Inserting '{script}'.\n" + kProcessCompleted +
                        "\nError: Could not open PATCH file '{dir}/no/such/out.bps'.\n"
                        "       No such file or directory.\n"},
        FailureCase{"PatchInMissingFolder",
                    {"insert", "{rom}", "{table}", "{script}", "--ips", "{dir}/no/such/out.ips"},
                    kLoaded + "Inserting '{script}'.\n" + kProcessCompleted +
                        "\nError: Could not open PATCH file '{dir}/no/such/out.ips'.\n"
                        "       No such file or directory.\n"},
        FailureCase{"OutInMissingFolder",
                    {"insert", "{rom}", "{table}", "{script}", "-o", "{dir}/no/such/out.nes"},
                    kLoaded + "Inserting '{script}'.\n" + kProcessCompleted +
                        "\nError: Could not open ROM '{dir}/no/such/out.nes'.\n"
                        "       No such file or directory.\n"}),
    test::CaseName());

// After the Log's lines of a failed script, one line names the script as
// given, the line (counted by line feeds: a long comment line before the
// failure is read twice but counts once) and the column, and what failed.
struct ErrorLineCase {
  const char* name;
  std::string script;  // after a comment line of 300 characters, line 1
  // The last line of standard error without its line feed. Positions are one line higher than in
  // the script field alone, because of the comment line put in front.
  std::string line;
};

void PrintTo(const ErrorLineCase& c, std::ostream* os) { *os << c.name; }

class InsertCliErrorLineTest : public InsertSubcommandTest,
                               public testing::WithParamInterface<ErrorLineCase> {};

TEST_P(InsertCliErrorLineTest, FollowsTheLogLines) {
  WriteFileText(dir_.File("s.txt"), ";" + std::string(299, '-') + "\r\n" + GetParam().script);
  // Both kinds of run must end with the same error line. An output is named in each, so the
  // missing out.nes means something for the real run too.
  for (const bool dryRun : {false, true}) {
    std::vector<std::string> args = {"insert", "game.nes", "game.tbl", "s.txt", "-o", "out.nes"};
    if (dryRun) args.push_back("--dry-run");
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.ends_with("       Changes from this file were undone.\n" +
                                     GetParam().line + "\n"))
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
  }
}

// Two lines that open a region large enough for the short test strings. Cases built on it must add
// 2 to the line numbers they expect.
const std::string kCliRegion = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";

// A script or table that gets through with a warning: the Log's "Warning: "
// line, then after the Log's lines one line in the form editors read; with
// --strict the run fails like an error and writes nothing.
struct WarningLineCase {
  const char* name;
  std::string script;
  std::string tableLines;  // appended to the table file
  // The log's form of the warning: it gives the line but no column, and ends in a full stop. The
  // editor form in the next field has file, line and column and no full stop.
  std::string logLine;
  std::string line;
};

void PrintTo(const WarningLineCase& c, std::ostream* os) { *os << c.name; }

// Each case must cause exactly one warning, because the expected --strict message counts "1
// warning".
class InsertCliWarningTest : public InsertSubcommandTest,
                             public testing::WithParamInterface<WarningLineCase> {};

TEST_P(InsertCliWarningTest, FollowsTheLogLinesAndFailsWithStrict) {
  const WarningLineCase& c = GetParam();
  WriteFileText(dir_.File("s.txt"), c.script);
  WriteFileText(table_, test::SampleBankTableFile() + c.tableLines);
  const std::vector<std::string> args = {"insert", "game.nes", "game.tbl",
                                         "s.txt",  "-o",       "out.nes"};

  const CliResult warned = Run(args);
  EXPECT_EQ(warned.exitCode, 0) << warned.err;
  EXPECT_NE(warned.err.find("\n" + c.logLine + "\n"), std::string::npos) << warned.err;
  // Searching for the three parts as one string fixes their order: the editor line comes after the
  // processing line and before the save.
  EXPECT_NE(
      warned.err.find(std::string(kProcessCompleted) + "\n" + c.line + "\nROM data was saved"),
      std::string::npos)
      << warned.err;
  EXPECT_TRUE(std::filesystem::exists(dir_.File("out.nes")));
  // The successful run has just made this file. If it stayed, the checks below could not tell
  // whether a strict run had written it.
  std::filesystem::remove(dir_.File("out.nes"));

  for (const bool dryRun : {false, true}) {
    std::vector<std::string> strict = args;
    strict.push_back("--strict");
    if (dryRun) strict.push_back("--dry-run");
    const CliResult refused = Run(strict);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_TRUE(refused.err.ends_with(
        c.line + "\nh4text-cli: --strict: 1 warning counts as an error; nothing was written.\n"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
    EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InsertCliWarningTest,
    testing::Values(
        WarningLineCase{"PointerWithoutLabel",
                        std::string(kScript) + ".POINTER _Label_0000B07O\r\n", "",
                        "Warning: line 9: no label '_Label_0000B07O' in this file: pointer slot "
                        "0x2F069 keeps its bytes.",
                        "s.txt:9:1: warning: no label '_Label_0000B07O' in this file: pointer "
                        "slot 0x2F069 keeps its bytes"},
        WarningLineCase{"RawCodeOfOneDigit", std::string(kScript) + ".TEXT\r\nA[$4]B\r\n.ENDT\r\n",
                        "",
                        "Warning: line 10: '[$4]B' is not a raw code '[$HH]': it writes the byte "
                        "04 in place of these characters.",
                        "s.txt:10:2: warning: '[$4]B' is not a raw code '[$HH]': it writes the "
                        "byte 04 in place of these characters"},
        WarningLineCase{"LabelDefinedTwice",
                        std::string(kScript) + "_Label_0000B06D:\r\n.TEXT\r\nAB\r\n.ENDT\r\n", "",
                        "Warning: line 5: label _Label_0000B06D is defined again on line 9: the "
                        "pointers take this one.",
                        "s.txt:5:1: warning: label _Label_0000B06D is defined again on line 9: "
                        "the pointers take this one"},
        WarningLineCase{"TableIndexNotHex", kScript, "G0=ZZZ\n",
                        "Warning: line 4: index 'G0' is not two hexadecimal digits: it is read "
                        "as entry 00.",
                        "game.tbl:4:1: warning: index 'G0' is not two hexadecimal digits: it is "
                        "read as entry 00"}),
    test::CaseName());

// A failed script's warnings about how its lines were read come after its
// error line, as in the Log after the line saying its changes were undone.
TEST_F(InsertSubcommandTest, FailedScriptsWarningsFollowItsErrorLine) {
  // The first five characters '[$]B[' are read as one raw code, which gives the warning at column
  // 1. Reading goes on at column 6 with '$', which has no table entry, and there the script fails.
  // One line thus yields both a warning and an error.
  WriteFileText(dir_.File("s.txt"), kCliRegion + ".TEXT\r\n[$]B[$41]\r\n.ENDT\r\n");
  const CliResult result = Run({"insert", "game.nes", "game.tbl", "s.txt", "-o", "out.nes"});
  EXPECT_EQ(result.exitCode, 1);
  // The wording is shared by both forms, the log's with a closing full stop and the editor's
  // without. In the log the warning comes before the error line, while its editor form comes after
  // it.
  const std::string warning =
      "'[$]B[' is not a raw code '[$HH]': it writes the byte 00 in place of these characters";
  EXPECT_TRUE(result.err.ends_with(
      "Changes from this file were undone.\nWarning: line 4: " + warning +
      ".\ns.txt:4:6: error: no table entry for the character '$' (byte 24)\ns.txt:4:1: warning: " +
      warning + "\n"))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.nes")));
}

// Several cases sit right at a limit. The image has 262160 = 0x40010 bytes, so writing at 0x40010
// is one past the end, and a pointer slot at 0x4000F has room for only the first of its two bytes.
// NoRoom leaves one usable byte, which the length takes, so the first character already fails. The
// 256th code is the first that a one-byte length of at most 255 cannot count.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InsertCliErrorLineTest,
    testing::Values(
        ErrorLineCase{"NoMatch", kCliRegion + ".TEXT\r\n  BA~\r\n",
                      "s.txt:5:5: error: no table entry for the character '~' (byte 7E)"},
        ErrorLineCase{"Utf8Character", kCliRegion + ".TEXT\r\nB\xE2\x82\xAC\r\n",
                      "s.txt:5:2: error: no table entry for the character '\xE2\x82\xAC' (bytes "
                      "E2 82 AC); the script is UTF-8 text while the table's texts are plain "
                      "ASCII"},
        ErrorLineCase{"NoRoom", ".START-TEXT = $2F07D\r\n.END-TEXT = $2F07F\r\n.TEXT\r\nAB\r\n",
                      "s.txt:5:1: error: the text does not fit in the region (.END-TEXT 0x2F07F)"},
        ErrorLineCase{"NoStartingOffset", ".END-TEXT = $2FC50\r\n.TEXT\r\n",
                      "s.txt:3:1: error: a string before the file's .START-TEXT"},
        ErrorLineCase{"OutsideBlock", kCliRegion + "Hello\r\n",
                      "s.txt:4:1: error: text outside a .TEXT block (or a misspelt directive)"},
        ErrorLineCase{"OutsideImage", ".START-TEXT = $40010\r\n.END-TEXT = $50000\r\n.TEXT\r\n",
                      "s.txt:4:1: error: write position 0x40010 outside the ROM image (262160 "
                      "bytes)"},
        ErrorLineCase{"StringTooLong", kCliRegion + ".TEXT\r\n" + std::string(256, 'A') + "\r\n",
                      "s.txt:5:256: error: the string is longer than 255 bytes"},
        ErrorLineCase{"PointerWithoutList", ".POINTER _Label_A\r\n",
                      "s.txt:2:1: error: a .POINTER before any .PTRLIST"},
        ErrorLineCase{"PointerSlotOutsideImage", ".PTRLIST = $4000F\r\n.POINTER _Label_A\r\n",
                      "s.txt:3:1: error: pointer slot 0x4000F outside the ROM image (262160 "
                      "bytes)"}),
    test::CaseName());

// A wrong command line exits with 2, names the problem, shows the usage and
// touches no file.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // The first line of standard error without its line feed. The usage follows it and is checked
  // separately.
  std::string reason;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name << " (arguments " << testing::PrintToString(c.args) << ")";
}

class InsertCliUsageTest : public InsertSubcommandTest,
                           public testing::WithParamInterface<UsageCase> {};

TEST_P(InsertCliUsageTest, ExitsWithTwoAndTheUsage) {
  // Some cases name the script as the output, so its text is kept to show that the refusal came
  // before the file was opened for writing.
  const std::string scriptBefore = ReadFileString(script_);
  const CliResult result = Run(GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with(GetParam().reason + "\n")) << result.err;
  EXPECT_NE(result.err.find(kUsageLine), std::string::npos) << result.err;
  EXPECT_TRUE(test::SameBytes(ReadFileBytes(rom_), original_));
  EXPECT_EQ(ReadFileString(script_), scriptBefore);
}

// The "./game.tbl" cases name an input by another spelling, so comparing the arguments as plain
// text would not be enough. OutOverScript aims at the second of two scripts, so a check of the
// first alone would miss it. "--dry" must be refused and not taken as short for --dry-run. The ROM
// is missing from the OUT message but present in the PATCH one: saving an image over the ROM is
// the default, replacing it with a patch is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertCliUsageTest,
    testing::Values(
        UsageCase{"NoFiles", {"insert"}, "h4text-cli insert: missing ROM"},
        UsageCase{"OnlyRom", {"insert", "game.nes"}, "h4text-cli insert: missing TABLE"},
        UsageCase{
            "NoScript", {"insert", "game.nes", "game.tbl"}, "h4text-cli insert: missing SCRIPT"},
        UsageCase{"OutWithoutValue",
                  {"insert", "game.nes", "game.tbl", "script.txt", "-o"},
                  "h4text-cli insert: option -o needs a value"},
        UsageCase{"UnknownOption",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--dry"},
                  "h4text-cli insert: unknown option '--dry'"},
        UsageCase{"OutOverTable",
                  {"insert", "game.nes", "game.tbl", "script.txt", "-o", "./game.tbl"},
                  "h4text-cli insert: OUT must not be the TABLE or a SCRIPT file"},
        UsageCase{"OutAndPatch",
                  {"insert", "game.nes", "game.tbl", "script.txt", "-o", "a.nes", "--ips", "a.ips"},
                  "h4text-cli insert: -o and --ips cannot be used together"},
        UsageCase{"OutAndBpsPatch",
                  {"insert", "game.nes", "game.tbl", "script.txt", "-o", "a.nes", "--bps", "a.bps"},
                  "h4text-cli insert: -o and --bps cannot be used together"},
        UsageCase{
            "IpsAndBpsPatch",
            {"insert", "game.nes", "game.tbl", "script.txt", "--ips", "a.ips", "--bps", "a.bps"},
            "h4text-cli insert: --ips and --bps cannot be used together"},
        UsageCase{"BpsPatchOverRom",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--bps", "game.nes"},
                  "h4text-cli insert: PATCH must not be the ROM, TABLE or a SCRIPT file"},
        UsageCase{"PatchWithoutValue",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--ips"},
                  "h4text-cli insert: option --ips needs a value"},
        UsageCase{"PatchOverRom",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--ips", "game.nes"},
                  "h4text-cli insert: PATCH must not be the ROM, TABLE or a SCRIPT file"},
        UsageCase{"PatchOverTable",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--ips", "./game.tbl"},
                  "h4text-cli insert: PATCH must not be the ROM, TABLE or a SCRIPT file"},
        UsageCase{"PatchOverScript",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--ips", "script.txt"},
                  "h4text-cli insert: PATCH must not be the ROM, TABLE or a SCRIPT file"},
        UsageCase{"OutValueIsAnOption",
                  {"insert", "game.nes", "game.tbl", "script.txt", "-o", "--strict"},
                  "h4text-cli insert: option -o needs a value, not '--strict' (a file of that "
                  "name: -o ./--strict)"},
        UsageCase{"PatchToDash",
                  {"insert", "game.nes", "game.tbl", "script.txt", "--ips", "-"},
                  "h4text-cli insert: option --ips needs a value, not '-' (a file of that name: "
                  "--ips ./-)"},
        UsageCase{"DryRunTwice",
                  {"insert", "--dry-run", "game.nes", "game.tbl", "script.txt", "--dry-run"},
                  "h4text-cli insert: option --dry-run given twice"},
        UsageCase{"OutOverScript",
                  {"insert", "game.nes", "game.tbl", "game.tbl", "script.txt", "-o", "script.txt"},
                  "h4text-cli insert: OUT must not be the TABLE or a SCRIPT file"}),
    test::CaseName());

// Help that was asked for goes to standard output with exit code 0, whereas the usage shown after
// a wrong command line goes to standard error with 2.
TEST_F(InsertSubcommandTest, HelpExplainsInsert) {
  const CliResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* part : {"insert ROM TABLE SCRIPT... [-o OUT]", "-o OUT",
                           "h4text-cli insert halcyra4.nes halcyra4.tbl script.txt"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << "missing: " << part;
  }
}

// The closed cycle through the companion alone.
TEST_F(InsertSubcommandTest, FullCycleDecodeFillInsertDecode) {
  // The template is decoded from the unchanged ROM, its blocks are filled in, and the result is
  // inserted into a new file, so each step works on what the program itself wrote before. The
  // steps use ASSERT because a later one has nothing to work on if an earlier one failed.
  const CliResult decoded = Run({"decode", "game.nes", "game.tbl", "-o", "template.txt"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  WriteFileText(dir_.File("filled.txt"),
                test::FillSampleBlocks(ReadFileString(dir_.File("template.txt"))));

  const CliResult inserted = Run({"insert", "game.nes", "game.tbl", "filled.txt", "-o", "new.nes"});
  ASSERT_EQ(inserted.exitCode, 0) << inserted.err;
  // The helper returns a description of the differences, so comparing with an empty string prints
  // what is wrong when it fails.
  EXPECT_EQ(test::FilledSampleImageDifferences(ReadFileBytes(dir_.File("new.nes"))), "");

  // Decoded without -o, so the template arrives on standard output and is compared from there.
  const CliResult again = Run({"decode", "new.nes", "game.tbl"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(test::FilledSampleTemplateDifferences(again.out), "");
}

// A string of 200 codes decoded without a table makes a comment line of
// 1,000 characters; the whole of it stays a comment, so the template
// inserts back.
TEST_F(InsertSubcommandTest, TemplateWithLongRawCommentInsertsBack) {
  Bytes image = test::PatternImage(0x40010);
  // The second pointer follows from the first string: 0xB06D plus 1 length byte and 200 codes is
  // 0xB06D + 0xC9 = 0xB136, so the long string is followed directly by the next one.
  test::SetPointers(image, {0xB06D, 0xB136, 0xB200, 0xB300, 0xB400, 0xB500, 0xB600, 0xB700, 0xB800,
                            0xB900, 0xBA00});
  // The codes run from 0x30 to 0x6F and repeat. Each is written in the template as a
  // five-character '[$HH]', which makes the 1,000 characters.
  Bytes string = {200};
  for (int i = 0; i < 200; ++i) string.push_back(static_cast<std::uint8_t>(0x30 + i % 64));
  test::PutBankBytes(image, 0xB06D, string);
  WriteFileBytes(rom_, image);

  const CliResult decoded = Run({"decode", "game.nes", "-o", "template.txt"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  // Makes sure the long comment is really in the template; without it the insertion below would
  // prove nothing about long comment lines.
  ASSERT_NE(ReadFileString(dir_.File("template.txt")).find("; [$30][$31]"), std::string::npos);

  const CliResult inserted =
      Run({"insert", "game.nes", "game.tbl", "template.txt", "-o", "new.nes"});
  EXPECT_EQ(inserted.exitCode, 0);
  // The template's empty block empties the string: done, with a warning.
  const std::string emptied = "1 string of the image written empty by empty blocks (line 30)";
  EXPECT_EQ(inserted.err, LoadLines(rom_) + "Inserting '" + dir_.File("template.txt") + "'.\n" +
                              "Warning: line 30: " + emptied + ".\n" + kProcessCompleted +
                              "\ntemplate.txt:30:1: warning: " + emptied +
                              "\nROM data was saved to 'new.nes'.\n");
  const Bytes result = ReadFileBytes(dir_.File("new.nes"));
  // Must be fatal, since the lines below index far into the result and a short or empty file would
  // be read out of bounds.
  ASSERT_EQ(result.size(), image.size());
  // The 200-code string is now empty; the next string follows it at once.
  EXPECT_EQ(result[0x2F07D], 0x00);
  // An empty string still takes its length byte, so the next one starts at 0xB06D + 1 = 0xB06E.
  // Pointers are stored low byte first, hence 6E and then B0 in the second slot.
  EXPECT_EQ(result[0x2F069], 0x6E);
  EXPECT_EQ(result[0x2F06A], 0xB0);
}

}  // namespace
}  // namespace h4
