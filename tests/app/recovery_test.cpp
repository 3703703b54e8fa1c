// The recovery copy of unsaved work: its file keeps every byte of the work
// and refuses anything cut short or changed; a copy is offered only when the
// window that wrote it is gone (its lock, never its process id, says so),
// each answer to the offer does what it says, a broken copy is told and kept
// aside, the copies are the user's alone, and the image's changes go back
// over the file as it is now.

#include "app/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ScriptedWindow;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Reply = ScriptedWindow::Reply;

// Binary mode and stream buffer iterators keep NUL bytes, line ends and spaces as they are. A file
// that cannot be opened reads as an empty string.
std::string ReadAllText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
Bytes AllByteValues() {
  Bytes bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

struct CopyCase {
  const char* name;
  RecoveryCopy copy;
};

// GoogleTest picks this up by argument-dependent lookup when it prints a parameter, so a failure
// names the row instead of dumping the bytes of a whole copy.
void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

class RecoveryFormatTest : public testing::TestWithParam<CopyCase> {};

// The fields are compared one by one so that a failure tells which one was lost. The text goes
// through EXPECT_TRUE with a message, so a mismatch does not print both texts.
TEST_P(RecoveryFormatTest, ParsesBackExactlyWhatWasWritten) {
  const RecoveryCopy& copy = GetParam().copy;
  const std::optional<RecoveryCopy> back = ParseRecoveryCopy(FormatRecoveryCopy(copy));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->SavedAt, copy.SavedAt);
  EXPECT_EQ(back->RomPath, copy.RomPath);
  EXPECT_EQ(back->TablePath, copy.TablePath);
  EXPECT_EQ(back->TextPath, copy.TextPath);
  EXPECT_EQ(back->Encoding, copy.Encoding);
  EXPECT_EQ(back->TextModified, copy.TextModified);
  EXPECT_TRUE(back->Text == copy.Text) << "the text differs";
  EXPECT_EQ(back->RomChanges, copy.RomChanges);
}

// Every shorter piece of a copy, and one byte more, is refused.
TEST_P(RecoveryFormatTest, RefusesACopyCutShortOrWithMore) {
  // ParseRecoveryCopy is strict: it gives back the whole copy or nothing. Saving the text out of a
  // damaged file is a separate path, which BrokenCopyTest covers through OfferLeftCopy.
  const std::string whole = FormatRecoveryCopy(GetParam().copy);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ASSERT_FALSE(ParseRecoveryCopy(std::string_view(whole).substr(0, length)).has_value())
        << "cut at " << length << " of " << whole.size();
  }
  EXPECT_FALSE(ParseRecoveryCopy(whole + "x").has_value());
}

// Each field gets a value that a careless format would lose: a path outside ASCII, a path with a
// line break, text with an unpaired surrogate, and image bytes that look like line ends or
// terminators.
RecoveryCopy FullCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  copy.RomPath = "/home/ann/h4/game \xC3\xA9.nes";
  copy.TablePath = "/home/ann/h4/game.tbl";
  // A line break inside a path would end the field early if the reader went by lines, so this
  // needs the length that is written ahead of the path.
  copy.TextPath = "/home/ann/h4/text\nwith a line break.txt";
  copy.Encoding = TextEncoding::kUtf8;
  copy.TextModified = true;
  // Line breaks, a character no one byte holds, a lone escape of the UTF-8
  // view, and a character beyond the first 65536.
  copy.Text = u".TEXT\nK\u00E4ufer \u20AC\u2028";
  // 0xDCE4 is a low surrogate without its high half. It is not valid UTF-16, so a detour through a
  // strict UTF-8 conversion would lose it; the text has to be kept as plain 16-bit units.
  copy.Text += char16_t{0xDCE4};
  copy.Text += u"\U0001F600\r\n";
  // Every byte value before and after, and a change whose loaded bytes
  // were lost.
  const Bytes all = AllByteValues();
  // The image holds 0x10000 bytes. The first change covers the 256 bytes from 0x10 to 0x10F, and
  // the second puts three bytes at 0x8000 with an empty Before, which stands for loaded bytes that
  // are not known.
  copy.RomChanges = ImageChanges{
      0x10000,
      {{0x10, all, Bytes(all.rbegin(), all.rend())}, {0x8000, {}, Bytes{0x0A, 0x0D, 0x00}}}};
  return copy;
}

// The broken copies further down are cut from this one, and their expected messages hold byte
// positions counted in it (54, 96 and 125). A change to a field here moves those numbers.
RecoveryCopy TextOnlyCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 5;
  copy.Text = u"typed";
  copy.TextModified = true;
  return copy;
}

// RomChanges is set but holds no change, which must come back different from the unset RomChanges
// of a default copy, the row "Nothing".
RecoveryCopy EmptyImageCopy() {
  RecoveryCopy copy;
  copy.RomPath = "r";
  copy.RomChanges = ImageChanges{};
  return copy;
}

INSTANTIATE_TEST_SUITE_P(Copies, RecoveryFormatTest,
                         testing::Values(CopyCase{"Everything", FullCopy()},
                                         CopyCase{"TextAlone", TextOnlyCopy()},
                                         CopyCase{"EmptyImage", EmptyImageCopy()},
                                         CopyCase{"Nothing", RecoveryCopy()}),
                         test::CaseName());

// Near misses must be refused, not read as the closest known value. This test sees just that
// nothing is returned; the rows OtherVersion and BadField of BrokenCopyTest check which fault is
// told.
TEST(RecoveryFormat, RefusesAnotherVersionOrAMisspeltField) {
  const std::string whole = FormatRecoveryCopy(FullCopy());
  // The line break in front of "table " ties the match to the start of a field, so the same
  // letters inside a path would not be hit.
  for (const auto& [from, to] :
       {std::pair{"recovery 2", "recovery 3"}, std::pair{"encoding utf8", "encoding utf9"},
        std::pair{"textmodified 1", "textmodified 2"}, std::pair{"\ntable ", "\ntables "}}) {
    std::string changed = whole;
    // replace throws std::out_of_range when find comes back with npos, so a field renamed in the
    // format makes this test fail instead of passing on an unchanged copy.
    changed.replace(changed.find(from), std::string(from).size(), to);
    EXPECT_FALSE(ParseRecoveryCopy(changed).has_value()) << from;
  }
}

// A copy of the first format, which kept the whole image.
std::string FirstFormat() {
  using namespace std::string_literals;
  // The `s` suffix makes a std::string of the full length; as a plain C string it would end at the
  // first \0 of the text. "text 4" counts bytes, not characters: "hi" is h, 0, i, 0. The whole is
  // 112 bytes long, and FirstFormatCut relies on that.
  return "h4text recovery 1\nsaved 5\nrom 0\n\ntable 0\n\ntextpath 0\n\nencoding latin1\n"
         "textmodified 1\ntext 4\nh\0i\0\nimage 2\nAB\nend\n"s;
}

TEST(RecoveryFormat, ACopyOfTheFirstFormatKeepsItsWholeImageOfUnknownBase) {
  const std::optional<RecoveryCopy> copy = ParseRecoveryCopy(FirstFormat());
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(copy->Text == u"hi");
  EXPECT_EQ(copy->SavedAt, 5);
  // The old format did not record what the file held before, so the image becomes one change at
  // offset 0 with an empty Before: size 2, bytes A and B.
  EXPECT_EQ(copy->RomChanges, (ImageChanges{2, {{0, {}, Bytes{'A', 'B'}}}}));
}

TEST(RecoveryQuestion, NamesTheLocalDateAndTime) {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  const std::time_t when = 1767225600;
  // The expected text is worked out with the time zone of the machine that runs the test, so the
  // test passes in whatever zone it is run.
  std::tm local{};
  ASSERT_NE(localtime_r(&when, &local), nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_EQ(RecoveryQuestion(copy),
            "Unsaved work from " + std::string(text) + " was found. Recover it?");
}

// --- The folder of copies ------------------------------------------------------

class RecoveryStoreTest : public testing::Test {
 protected:
  // Two levels, state and h4text, lie above the copies' folder and do not exist at first, so a
  // first Write has to make them too.
  std::string Folder() const { return dir_.File("state/h4text/recovery"); }

  static RecoveryCopy Copy(std::int64_t savedAt, std::u16string text) {
    RecoveryCopy copy;
    copy.SavedAt = savedAt;
    copy.Text = std::move(text);
    copy.TextModified = true;
    return copy;
  }

  std::size_t CopiesInFolder() const {
    std::size_t n = 0;
    // directory_iterator throws when the folder does not exist, so call this after a Write or
    // after making the folder. Locks and temporary files end in .lock or .tmp and are not counted.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      n += entry.path().extension() == ".h4recovery" ? 1 : 0;
    }
    return n;
  }

  // GoogleTest builds a new fixture for each test, so tests do not see one another's copies. The
  // stores are locals of the test bodies and are gone before this folder is.
  TempDir dir_;
};

TEST_F(RecoveryStoreTest, ACopyOfARunningWindowIsNeverOfferedOneLeftBehindIs) {
  // Built in place inside an optional so that the test can destroy it halfway, which is how a
  // crashed window is played: the lock goes, the file stays.
  std::optional<RecoveryStore> left(std::in_place, Folder());
  ASSERT_TRUE(left->Write(Copy(10, u"left")).Ok());
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may enter the folder";

  RecoveryStore other(Folder());
  EXPECT_FALSE(other.ClaimLeftCopy().has_value()) << "its window still runs";

  left.reset();  // the window went without closing
  // `other` found nothing a moment ago and finds the copy now, so a store looks at the folder anew
  // at each claim and does not keep its first answer.
  const std::optional<RecoveryCopy> found = other.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->Text == u"left");

  RecoveryStore third(Folder());
  EXPECT_FALSE(third.ClaimLeftCopy().has_value()) << "claimed by the window offering it";
  // Letting go gives up the claim but keeps the file, which is what makes the copy available to
  // `third`.
  other.ReleaseClaimed();
  EXPECT_TRUE(third.ClaimLeftCopy().has_value()) << "let go, it is offered again";
  third.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), 0u);
  EXPECT_FALSE(RecoveryStore(Folder()).ClaimLeftCopy().has_value());
}

TEST_F(RecoveryStoreTest, TheNewestLeftCopyIsOfferedAndABrokenOneIsKeptAside) {
  // The times are out of order on purpose: with 300 in the middle, taking the first or the last
  // copy written would give the wrong one.
  for (auto [when, text] :
       {std::pair{100, u"older"}, std::pair{300, u"newest"}, std::pair{200, u"middle"}}) {
    RecoveryStore store(Folder());
    ASSERT_TRUE(store.Write(Copy(when, text)).Ok());
  }
  // This file breaks off in its second line. It must neither stop the search for good copies nor
  // be met again at the next start.
  test::WriteFileText(Folder() + "/window-1-1.h4recovery", "h4text recovery 2\nsaved");
  RecoveryStore store(Folder());
  const std::optional<RecoveryCopy> found = store.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->SavedAt, 300);
  store.DeleteClaimed();
  // The claimed copy was deleted and the broken file lost the extension that is counted, which
  // leaves the copies saved at 100 and 200.
  EXPECT_EQ(CopiesInFolder(), 2u) << "the two older ones stay";
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/window-1-1.broken"))
      << "the broken one is kept aside, out of the next start's way";
}

TEST_F(RecoveryStoreTest, RemoveDropsTheOwnCopyAndAFolderThatCannotBeMadeFails) {
  RecoveryStore store(Folder());
  ASSERT_TRUE(store.Write(Copy(1, u"a")).Ok());
  ASSERT_TRUE(store.Write(Copy(2, u"b")).Ok()) << "rewritten in place of the first";
  EXPECT_EQ(CopiesInFolder(), 1u);
  store.Remove();
  EXPECT_EQ(CopiesInFolder(), 0u);

  // The parent of the wanted folder is a regular file, so the folder cannot be made. The error has
  // to arrive through the result of Write, as the constructor returns none.
  test::WriteFileText(dir_.File("file"), "x");
  RecoveryStore blocked(dir_.File("file/recovery"));
  const ReplaceResult result = blocked.Write(Copy(1, u"a"));
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(result.Reason(), "Not a directory");
}

// A row ties an answer to what OfferLeftCopy returns and to whether the file is still there in the
// end.
struct OfferCase {
  const char* name;
  Reply reply;
  RecoveryOffer offer;
  bool copyStays;
};

void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }

// The folder helpers come from the fixture and the row from WithParamInterface, which, unlike
// TestWithParam, does not add a second testing::Test base.
class RecoveryOfferTest : public RecoveryStoreTest,
                          public testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOfferTest, EachAnswerDoesWhatItSays) {
  const OfferCase& c = GetParam();
  {
    // The inner block ends this store before the offer is made; while it lived, its copy would not
    // be offered.
    RecoveryStore left(Folder());
    ASSERT_TRUE(left.Write(Copy(1767225600, u"typed")).Ok());
  }
  RecoveryStore store(Folder());
  ScriptedWindow window;
  window.yesNoAnswers.push_back(c.reply);
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), c.offer);
  ASSERT_EQ(window.questions.size(), 1u);
  // The expected question is built from a copy with the same time and an empty text, so the
  // wording depends on the time and not on what was typed.
  EXPECT_EQ(window.questions[0].text, RecoveryQuestion(Copy(1767225600, u"")));
  EXPECT_EQ(window.questions[0].caption, "Recover unsaved work...");
  EXPECT_EQ(window.questions[0].escape, EscapeAnswers::kCancelled);
  // The copy passed in is filled with the kept text after Yes alone; the other two answers must
  // not hand the work over.
  EXPECT_EQ(copy.Text == u"typed", c.offer == RecoveryOffer::kRecover);
  // After Yes the file is still there and claimed, so the work is not lost if recovering it fails.
  // The caller deletes it once the work is taken over; after No, OfferLeftCopy has done so itself.
  if (c.offer == RecoveryOffer::kRecover) store.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), c.copyStays ? 1u : 0u);
  EXPECT_TRUE(window.LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RecoveryOfferTest,
    testing::Values(OfferCase{"Yes", Reply::kYes, RecoveryOffer::kRecover, false},
                    OfferCase{"No", Reply::kNo, RecoveryOffer::kDeleted, false},
                    OfferCase{"Escape", Reply::kEscape, RecoveryOffer::kKept, true}),
    test::CaseName());

TEST_F(RecoveryStoreTest, NoCopyLeftAsksNothing) {
  RecoveryStore store(Folder());
  ScriptedWindow window;
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(window.questions.empty());
}

// --- Putting a recovered image back ----------------------------------------------

TEST(ImageChanges, RunsOfChangedBytesWithTheBytesTheyReplace) {
  // ChangesBetween joins changed bytes that lie close together and carries the unchanged bytes
  // between them along in Before and After.
  Bytes loaded(0x40, 0x11);
  Bytes now = loaded;
  now[0x01] = 0xA1;
  now[0x05] = 0xA5;  // within the gap: one change from 0x01 to 0x05
  now[0x20] = 0xB0;  // far: a change of its own
  now[0x3F] = 0xCF;  // the last byte
  const ImageChanges changes = ChangesBetween(loaded, now);
  EXPECT_EQ(changes.RomSize, 0x40u);
  ASSERT_EQ(changes.Changes.size(), 3u);
  // The change starts at 0x01 and runs through 0x05, hence five bytes: A1, three untouched 0x11,
  // A5. The step from 0x05 to 0x20 is too wide to be bridged.
  EXPECT_EQ(changes.Changes[0],
            (ImageChange{0x01, Bytes(5, 0x11), Bytes{0xA1, 0x11, 0x11, 0x11, 0xA5}}));
  EXPECT_EQ(changes.Changes[1], (ImageChange{0x20, Bytes{0x11}, Bytes{0xB0}}));
  EXPECT_EQ(changes.Changes[2], (ImageChange{0x3F, Bytes{0x11}, Bytes{0xCF}}));
  EXPECT_TRUE(ChangesBetween(loaded, loaded).Changes.empty());

  // From a loaded image: against the file's bytes as Open ROM file read them.
  RomImage rom = LoadedRomImage(Bytes(2 * LoadedBytes::kPageSize, 0x11), "game.nes");
  // KeepBefore has to run before the write, because it saves the loaded bytes from the buffer as
  // it stands. Called after it, it would keep 0xB0 as if it had been loaded.
  rom.Buffers->Loaded.KeepBefore(rom.Buffers->RomData, 0x20, 0x21);
  rom.Buffers->RomData[0x20] = 0xB0;
  EXPECT_EQ(ChangesSinceLoad(*rom.Buffers).Changes,
            (std::vector<ImageChange>{{0x20, Bytes{0x11}, Bytes{0xB0}}}));
  // Written without KeepBefore: the loaded bytes are lost, and not guessed.
  rom.Buffers->RomData[LoadedBytes::kPageSize + 0x30] = 0xC0;
  // One unrecorded write spoils the comparison for the whole image: the result is a single change
  // with all current bytes and no Before. The change at 0x20, known a moment ago, is part of it.
  const ImageChanges lost = ChangesSinceLoad(*rom.Buffers);
  ASSERT_EQ(lost.Changes.size(), 1u);
  EXPECT_TRUE(lost.Changes[0].Before.empty());
  EXPECT_EQ(lost.Changes[0].After, rom.Buffers->RomData);
}

// The file on disk when the work was kept: 0x2000 bytes of 0x11. The unsaved
// changes: AB at 0x1234 and CD EF at 0x1240. Then another program may change
// the file before the start that recovers.
struct RestoreCase {
  const char* name;
  std::size_t otherAt;    // where the other program wrote otherBytes
  Bytes otherBytes;       // nothing: the file is as it was
  std::size_t otherSize;  // the file's size afterwards
  Reply reply;            // to the question, when one is asked
  const char* asked;      // what the question says has changed; nullptr: none
  bool changesPutBack;
  bool done;  // the copy's image part is done with
  Lines log;  // "@" stands for the file's name
};

void PrintTo(const RestoreCase& row, std::ostream* out) { *out << row.name; }

class RestoreTest : public testing::TestWithParam<RestoreCase> {};

// The changes span 0x1234 to 0x1241, 14 bytes of which three differ. A conflict is a replaced byte
// that now holds neither its old nor its new value: 0x01 at 0x1234 is one, 0xAB there is not, and
// 0x99 at 0x1238 lies on a byte that was not changed.
TEST_P(RestoreTest, TheChangesGoBackOverTheFileAsItIsNowAndAConflictIsAsked) {
  const RestoreCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("game.nes");
  const Bytes kept(0x2000, 0x11);
  Bytes edited = kept;
  edited[0x1234] = 0xAB;
  edited[0x1240] = 0xCD;
  edited[0x1241] = 0xEF;
  RecoveryCopy copy;
  copy.RomPath = path;
  copy.RomChanges = ChangesBetween(kept, edited);

  Bytes now = kept;
  // The size is set before the other program's bytes are copied in, so that they land inside the
  // vector. Bytes gained by growing are 0x22, which tells them apart from the 0x11 of the kept
  // file.
  now.resize(c.otherSize, 0x22);
  std::copy(c.otherBytes.begin(), c.otherBytes.end(), now.begin() + c.otherAt);
  test::WriteFileBytes(path, now);

  RomImage rom;
  ScriptedWindow window;
  OpenRomFile(rom, window, path);
  // Whatever opening the file logged is dropped here, so the comparison at the end sees the lines
  // of the restore alone.
  window.log.Clear();
  // An answer is queued just for the rows that expect a question; in the others the reply in the
  // row has no effect.
  if (c.asked != nullptr) window.yesNoAnswers.push_back(c.reply);
  EXPECT_EQ(RestoreRecoveredImage(rom, window, copy), c.done);

  if (c.asked == nullptr) {
    EXPECT_TRUE(window.questions.empty());
  } else {
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text,
              "'" + path + "' has changed since the unsaved work was kept: " + c.asked +
                  ". Keep the unsaved changes (Yes) or the file as it "
                  "is now (No)?");
    EXPECT_EQ(window.questions[0].caption, "Recover unsaved work...");
    EXPECT_EQ(window.questions[0].escape, EscapeAnswers::kCancelled);
  }
  Bytes expected = now;
  if (c.changesPutBack) {
    // These are the three bytes that really changed. The rest of the span keeps what the file
    // holds now, so the 0x99 of GapChanged survives.
    for (const std::size_t at : {0x1234u, 0x1240u, 0x1241u}) {
      // In CutBeforeAChange the file ends at 0x1238, so the byte at 0x1234 goes back while those
      // at 0x1240 and 0x1241 have no place. They are the "2 bytes" of the error line.
      if (at < expected.size()) expected[at] = edited[at];
    }
  }
  EXPECT_EQ(rom.Buffers->RomData, expected);
  EXPECT_EQ(rom.RomModified, c.changesPutBack) << "the questions protect what was put back";
  // Rebuild undoes the changes from the buffer and the kept loaded bytes. It must give the file as
  // it is now, not the older one the copy was made from, or a patch would undo the other program's
  // work.
  EXPECT_EQ(rom.Buffers->Loaded.Rebuild(rom.Buffers->RomData), now)
      << "patches are made against the file as it is now";
  EXPECT_EQ(test::ReadFileBytes(path), now) << "the file itself is not written";
  Lines log;
  // The loop copies each line so that it can fill in the quoted path. A row's line without "@"
  // would make replace throw, so each log line needs one.
  for (std::string line : c.log) log.push_back(line.replace(line.find('@'), 1, "'" + path + "'"));
  EXPECT_EQ(window.LogLines(), log);
}

// Shared by the rows that put changes back, also by the one where a part did not fit and an error
// line follows.
const std::string kRecovered = "Recovered the unsaved changes of @.";

// The sizes in the questions are the row's numbers in decimal: 0x2000 is 8192, 0x2010 is 8208 and
// 0x1238 is 4664. `done` is false after Escape and when bytes lie past the end; in both cases the
// copy is still needed at the next start.
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreTest,
    testing::Values(
        RestoreCase{"AsItWas", 0, {}, 0x2000, Reply::kYes, nullptr, true, true, {kRecovered}},
        RestoreCase{"ElsewhereChanged",
                    0x1000,
                    {0xAB, 0xCD},
                    0x2000,
                    Reply::kYes,
                    nullptr,
                    true,
                    true,
                    {kRecovered}},
        // Between two changed bytes of one change, a byte it does not replace.
        RestoreCase{
            "GapChanged", 0x1238, {0x99}, 0x2000, Reply::kYes, nullptr, true, true, {kRecovered}},
        RestoreCase{"SameChangeMade",
                    0x1234,
                    {0xAB},
                    0x2000,
                    Reply::kYes,
                    nullptr,
                    true,
                    true,
                    {kRecovered}},
        RestoreCase{"ReplacedBytesChangedKeepTheChanges",
                    0x1240,
                    {0x01, 0x02},
                    0x2000,
                    Reply::kYes,
                    "2 bytes that the unsaved changes replace hold something else now",
                    true,
                    true,
                    {kRecovered}},
        RestoreCase{"ReplacedBytesChangedKeepTheFile",
                    0x1234,
                    {0x01},
                    0x2000,
                    Reply::kNo,
                    "1 byte that the unsaved changes replace hold something else now",
                    false,
                    true,
                    {"The unsaved changes of @ were dropped; it stays as it is now."}},
        RestoreCase{"ReplacedBytesChangedEscape",
                    0x1234,
                    {0x01},
                    0x2000,
                    Reply::kEscape,
                    "1 byte that the unsaved changes replace hold something else now",
                    false,
                    false,
                    {"The unsaved changes of @ were not put back; they stay for the next start."}},
        RestoreCase{"Grown",
                    0,
                    {},
                    0x2010,
                    Reply::kYes,
                    "it now holds 8208 bytes, not 8192",
                    true,
                    true,
                    {kRecovered}},
        RestoreCase{"CutBeforeAChange",
                    0x1234,
                    {0x01},
                    0x1238,
                    Reply::kYes,
                    "it now holds 4664 bytes, not 8192, and 1 byte that the unsaved changes "
                    "replace hold something else now",
                    true,
                    false,
                    {kRecovered,
                     "Error: 2 bytes of the unsaved changes lie past the end of @ "
                     "and could not be put back; they stay for the next start."}}),
    test::CaseName());

// Two edges of the restore: no image to put the changes into, and an image but no changes. The
// first is a failure that keeps the copy needed, the second a silent success.
TEST(RestoreRecoveredImage, AnImageNotLoadedIsNotTouchedAndNoChangesAskNothing) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  test::WriteFileBytes(path, Bytes(0x100, 1));
  RecoveryCopy copy;
  copy.RomPath = path;
  copy.RomChanges = ChangesBetween(Bytes(0x100, 1), Bytes(0x100, 2));

  RomImage rom;
  ScriptedWindow window;
  // Nothing was opened into `rom`, so the changes have no file to be checked against. False tells
  // the caller that the image part is not done with.
  EXPECT_FALSE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(),
            (Lines{"Error: The unsaved changes of '" + path + "' could not be put back.",
                   "       The ROM file could not be opened."}));

  OpenRomFile(rom, window, path);
  // Unset is the state of a copy of text alone. It must not mark the image as modified, or the
  // user would be asked to save a file that did not change.
  copy.RomChanges.reset();
  window.log.Clear();
  EXPECT_TRUE(RestoreRecoveredImage(rom, window, copy)) << "no changes to put back";
  EXPECT_TRUE(window.LogLines().empty());
  EXPECT_FALSE(rom.RomModified);
}

// --- Who owns a copy, and its folder ------------------------------------------------

// A window whose process id repeats (a PID namespace, a new boot) meets the
// copy a window of the same id left. Its own copy's name is the one a
// window of this process would have taken; the copy there is offered, and
// written over by nobody.
TEST_F(RecoveryStoreTest, ACopyAtTheNameThisWindowWouldTakeIsOfferedAndNeverWrittenOver) {
  // The folder is made here because the planted copy has to be in place before the store writes
  // for the first time.
  std::filesystem::create_directories(Folder());
  RecoveryStore store(Folder());
  // Until the first Write, CopyPath gives the name the store intends to use. Finding it taken,
  // Write chooses a new one, which the comparison below relies on.
  const std::string name = store.CopyPath();
  test::WriteFileText(name, FormatRecoveryCopy(Copy(50, u"before the crash")));

  ASSERT_TRUE(store.Write(Copy(60, u"this window")).Ok());
  EXPECT_NE(store.CopyPath(), name);
  // Read straight from the disk, before any claim, to show that Write left the older work as it
  // was.
  EXPECT_EQ(ParseRecoveryCopy(ReadAllText(name))->Text, u"before the crash");

  ScriptedWindow window;
  window.yesNoAnswers.push_back(true);
  RecoveryCopy copy;
  // The store offers the planted copy and not its own, although its own was saved later (60
  // against 50), since its own is held by a running window.
  EXPECT_EQ(OfferLeftCopy(store, window, copy), RecoveryOffer::kRecover);
  EXPECT_TRUE(copy.Text == u"before the crash");
  EXPECT_EQ(store.ClaimedPath(), name);
  // Two copies are in play now, and deleting the claimed one must leave the store's own alone; the
  // last check reads that one back.
  store.DeleteClaimed();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_EQ(ParseRecoveryCopy(ReadAllText(store.CopyPath()))->Text, u"this window");
}

// The two stores share a process, so what sets their names apart cannot be the process id, and the
// id must not show in the name either.
TEST_F(RecoveryStoreTest, EachWindowsNameIsItsOwnAndRandom) {
  RecoveryStore a(Folder());
  RecoveryStore b(Folder());
  ASSERT_TRUE(a.Write(Copy(1, u"a")).Ok());
  ASSERT_TRUE(b.Write(Copy(1, u"b")).Ok());
  EXPECT_NE(a.CopyPath(), b.CopyPath());
  const std::string pid = std::to_string(::getpid());
  for (const RecoveryStore* store : {&a, &b}) {
    const std::string name = std::filesystem::path(store->CopyPath()).filename();
    EXPECT_EQ(name.find(pid), std::string::npos) << name;
    // That is 7 + 16 + 11 = 34 characters: the random part is fixed at 16, whatever its value.
    EXPECT_EQ(name.size(), std::string("window-").size() + 16 + std::string(".h4recovery").size());
  }
}

struct ModeCase {
  const char* name;
  int folderMode;  // of a folder that exists already; -1: none
};

void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }

// Takes the folder from the fixture and adds the starting mode as the parameter.
class RecoveryModeTest : public RecoveryStoreTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RecoveryModeTest, CopiesAre0600InA0700FolderWhateverTheUmask) {
  if (GetParam().folderMode >= 0) {
    std::filesystem::create_directories(Folder());
    // The mode is set by a separate chmod, because the umask would take bits from one asked for
    // when the folder is made, and 0777 might end up as 0755.
    ASSERT_EQ(::chmod(Folder().c_str(), static_cast<mode_t>(GetParam().folderMode)), 0);
  }
  // The umask belongs to the whole process. At 0 it hides nothing: a file made with loose
  // permissions would keep them and be seen below.
  const mode_t umask = ::umask(0);
  RecoveryStore store(Folder());
  const ReplaceResult written = store.Write(Copy(1, u"secret"));
  ::umask(umask);
  // Checked after the umask is restored, because ASSERT returns from the test when it fails and
  // would skip the restoring call.
  ASSERT_TRUE(written.Ok()) << written.Reason();
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  // A folder that was there already, open to others at 0755 or 0777, is narrowed to 0700 by the
  // write, not merely used as found.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The lock is held to the same mode as the copy. lstat does not follow links, so S_ISREG here
  // speaks of the entry in the folder itself.
  for (const std::string& file : {store.CopyPath(), store.CopyPath() + ".lock"}) {
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, RecoveryModeTest,
                         testing::Values(ModeCase{"Made", -1}, ModeCase{"Open0755", 0755},
                                         ModeCase{"Open0777", 0777}),
                         test::CaseName());

// Links planted at the names the window's copy and lock will take, at a left
// copy's lock, and at a left copy: none is followed, the file they name is
// neither written nor made.
TEST_F(RecoveryStoreTest, LinksAtACopysOrALocksNameAreNeverFollowed) {
  std::filesystem::create_directories(Folder());
  const std::string notes = dir_.File("notes.txt");
  test::WriteFileText(notes, "mine");
  ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
  // This file does not exist. Opening a dangling link in a way that creates files would make its
  // target, so its absence at the end shows that no link was followed.
  const std::string missing = dir_.File("made.txt");

  RecoveryStore store(Folder());
  // The links go to the names the store has announced but not yet used: the copy, its lock and its
  // temporary file.
  const std::string copy = store.CopyPath();
  std::filesystem::create_symlink(notes, copy);
  std::filesystem::create_symlink(missing, copy + ".lock");
  std::filesystem::create_symlink(missing, copy + ".tmp");
  // A left copy whose lock is a link.
  const std::string left = Folder() + "/window-left.h4recovery";
  test::WriteFileText(left, FormatRecoveryCopy(Copy(5, u"left")));
  std::filesystem::create_symlink(missing, left + ".lock");

  ASSERT_TRUE(store.Write(Copy(1, u"work")).Ok());
  EXPECT_NE(store.CopyPath(), copy);
  ScriptedWindow window;
  RecoveryCopy recovered;
  // The folder holds the store's own held copy, a copy's name that is a link, and a copy whose
  // lock is a link; an offer of one of them would be wrong.
  EXPECT_EQ(OfferLeftCopy(store, window, recovered), RecoveryOffer::kNone)
      << "a copy whose lock is a link is nobody's to offer";
  {
    // A second window has to find its way past the same links, and its store ends before the files
    // are checked.
    RecoveryStore other(Folder());
    ASSERT_TRUE(other.Write(Copy(2, u"more")).Ok());
  }

  EXPECT_EQ(ReadAllText(notes), "mine");
  struct stat st {};
  ASSERT_EQ(::stat(notes.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // The link still stands, so the store went to another name instead of clearing this one away.
  // is_symlink does not follow it, so the absent target does not matter.
  EXPECT_TRUE(std::filesystem::is_symlink(copy + ".lock"));
}

// --- A state folder that is not the user's alone -----------------------------------------

struct PlaceCase {
  const char* name;
  // Makes the state folder (`state`) as the case has it; the copies' folder
  // lies in it at h4text/recovery.
  void (*make)(const std::string& state);
  const char* why;  // "@" stands for the state folder; nullptr: it is used
  bool needsRoot;
};

void PrintTo(const PlaceCase& row, std::ostream* out) { *out << row.name; }

class RecoveryPlaceTest : public RecoveryStoreTest, public testing::WithParamInterface<PlaceCase> {
 protected:
  // The wanted folder, the state folder it lies in, and the home folder, where the replacement is
  // made if the first is refused.
  RecoveryPlace Place() const {
    return {dir_.File("state/h4text/recovery"), dir_.File("state"), dir_.File("home")};
  }
};

// The test plays two starts. The first writes a copy and says where it went if that is not the
// wanted folder; the second, given the same place, has to find it there.
TEST_P(RecoveryPlaceTest, ItIsUsedOnlyWhenItIsTheUsersAloneElseAFreshFolderIs) {
  const PlaceCase& c = GetParam();
  // One row needs a folder owned by someone else, which takes root to set up. It is skipped for
  // other users instead of failing.
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs another user's folder";
  std::filesystem::create_directories(dir_.File("home"));
  ASSERT_EQ(::chmod(dir_.File("home").c_str(), 0700), 0);
  c.make(dir_.File("state"));

  std::string written;
  {
    RecoveryStore store(Place());
    ASSERT_TRUE(store.Write(Copy(7, u"typed")).Ok());
    written = store.CopyPath();
    // Left empty when the folder is accepted, so that the comparison below also proves the silence
    // of the usual case.
    Lines expected;
    if (c.why == nullptr) {
      EXPECT_EQ(store.Folder(), Place().Folder);
    } else {
      EXPECT_EQ(store.Folder().rfind(dir_.File("home/.h4text-recovery-"), 0), 0u) << store.Folder();
      std::string why = c.why;
      // The reason uses "@" because the temporary path is not known when the rows are written;
      // "@/h4text" becomes the full path of the inner folder.
      why.replace(why.find('@'), 1, dir_.File("state"));
      expected = {
          "Warning: The recovery copies are not kept in '" + Place().Folder + "': " + why + ".",
          "       They go to '" + store.Folder() + "' instead, a new folder only you may enter."};
      struct stat st {};
      ASSERT_EQ(::lstat(store.Folder().c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    // Taking the lines empties them, so a caller that asks after each write shows the warning
    // once.
    EXPECT_EQ(store.TakeFolderLines(), expected);
    EXPECT_TRUE(store.TakeFolderLines().empty()) << "said once";
    EXPECT_EQ(store.CopyPath().rfind(store.Folder() + "/", 0), 0u);
  }
  // The next start finds it where it went, and nothing stays once it is gone.
  RecoveryStore next(Place());
  // `next` was told nothing about the replacement folder. It has to look in the home folder by
  // itself, or work kept there would be lost to the user.
  const std::optional<RecoveryCopy> found = next.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->Text == u"typed");
  EXPECT_EQ(next.ClaimedPath(), written);
  next.DeleteClaimed();
  if (c.why != nullptr) {
    // The replacement folder was made for this copy and goes with it, which leaves the home folder
    // as empty as it was made.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("home"))) << "the fresh folder went too";
    EXPECT_FALSE(std::filesystem::exists(Place().Folder + "/" +
                                         std::filesystem::path(written).filename().string()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, RecoveryPlaceTest,
    testing::Values(PlaceCase{"TheUsers",
                              [](const std::string& state) {
                                // Others may read and enter this folder but not write to it. That
                                // is accepted, as it does not let them swap the folders below.
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0755);
                              },
                              nullptr, false},
                    PlaceCase{"Missing", [](const std::string&) {}, nullptr, false},
                    PlaceCase{"OthersMayWrite",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0777);
                              },
                              "others may write '@'", false},
                    PlaceCase{"InsideOthersMayWrite",
                              [](const std::string& state) {
                                // The check goes down the path: the state folder is in order here,
                                // and h4text inside it is refused because its group may write.
                                std::filesystem::create_directories(state + "/h4text");
                                ::chmod((state + "/h4text").c_str(), 0775);
                              },
                              "others may write '@/h4text'", false},
                    PlaceCase{"ALinkInside",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                // The link leads to a folder that exists and could be used, so the
                                // refusal comes from the link itself and not from a failure to
                                // open it.
                                std::filesystem::create_directories(state + "-elsewhere");
                                std::filesystem::create_symlink(state + "-elsewhere",
                                                                state + "/h4text");
                              },
                              "'@/h4text' is a symbolic link", false},
                    PlaceCase{"AnotherUsers",
                              [](const std::string& state) {
                                std::filesystem::create_directories(state);
                                ::chmod(state.c_str(), 0755);
                                // This works for root alone, hence the needsRoot of the row. A
                                // failure is recorded here, as the expected warning could not
                                // appear without the change of owner.
                                if (::chown(state.c_str(), 4321, 4321) != 0)
                                  ADD_FAILURE() << "chown";
                              },
                              "'@' belongs to another user", true}),
    test::CaseName());

TEST_F(RecoveryStoreTest, WithNowhereElseToGoTheWriteFailsAndTheFolderIsSaid) {
  std::filesystem::create_directories(dir_.File("state"));
  ASSERT_EQ(::chmod(dir_.File("state").c_str(), 0777), 0);
  // The last field is left empty: without a home folder the store cannot make a replacement, so
  // the write has to fail instead of using the refused place.
  RecoveryStore store(RecoveryPlace{dir_.File("state/recovery"), dir_.File("state"), {}});
  const ReplaceResult result = store.Write(Copy(1, u"a"));
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  // A single line: the second one names the replacement folder, and there is none.
  EXPECT_EQ(store.TakeFolderLines(),
            Lines{"Warning: The recovery copies are not kept in '" + dir_.File("state/recovery") +
                  "': others may write '" + dir_.File("state") + "'."});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("state/recovery")));
}

// --- Copies that cannot be read whole ----------------------------------------------------

// A copy whose image changes are long: its text is at the start.
std::string LongCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  copy.RomPath = "/home/ann/game.nes";
  copy.Text = u"the text that was typed";
  copy.TextModified = true;
  // Before and After hold 0x40000 = 262144 bytes each, so a cut after 200000 bytes falls into the
  // image data, well past the text near the start.
  copy.RomChanges = ImageChanges{0x80000, {{0x10, Bytes(0x40000, 0x11), Bytes(0x40000, 0x22)}}};
  return FormatRecoveryCopy(copy);
}

// Where the text "typed" of TextOnlyCopy begins in its file.
std::size_t TypedAt(const std::string& bytes) { return bytes.find(std::string("t\0y", 3)); }

std::string FlipTextByte() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  // The letter t is 0x74 and becomes 0x75, u. The structure stays intact, so nothing but the check
  // sum can show the change.
  bytes[TypedAt(bytes)] ^= 0x01;  // "typed" becomes "uyped": still read whole
  return bytes;
}

// A row names how the file is damaged, the fault that is told, and what text can still be saved
// from it.
struct BrokenCase {
  const char* name;
  std::string (*bytes)();  // nullptr: the entry is a folder
  const char* fault;
  const char16_t* text;  // what is offered; nullptr: nothing
};

void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class BrokenCopyTest : public RecoveryStoreTest, public testing::WithParamInterface<BrokenCase> {};

// Two things must hold together: text that was read whole is offered, and the damaged file is kept
// even after the user has taken the text.
TEST_P(BrokenCopyTest, IsToldWithItsPathItsTextIsOfferedAndItIsKeptAside) {
  const BrokenCase& c = GetParam();
  std::filesystem::create_directories(Folder());
  const std::string path = Folder() + "/window-broken.h4recovery";
  std::string bytes;
  if (c.bytes == nullptr) {
    std::filesystem::create_directory(path);
  } else {
    bytes = c.bytes();
    test::WriteFileText(path, bytes);
  }
  const std::string aside = Folder() + "/window-broken.broken";

  RecoveryStore store(Folder());
  ScriptedWindow window;
  // An answer is queued only where a question is expected: with no text saved, there is nothing to
  // ask about.
  if (c.text != nullptr) window.yesNoAnswers.push_back(true);
  RecoveryCopy copy;
  const RecoveryOffer offer = OfferLeftCopy(store, window, copy);
  Lines expected = {
      "Error: The recovery copy '" + path + "' cannot be read whole: " + c.fault + ".",
      "       It is kept aside as '" + aside + "'."};
  expected.push_back(c.text != nullptr ? "       Its text, read whole, is offered."
                                       : "       Nothing of it can be recovered.");
  EXPECT_EQ(window.LogLines(), expected);
  if (c.text != nullptr) {
    EXPECT_EQ(offer, RecoveryOffer::kRecover);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].caption, "Recover unsaved work...");
    EXPECT_TRUE(copy.Text == c.text);
    EXPECT_FALSE(copy.RomChanges.has_value()) << "no part of the image's changes";
    // The claim follows the file to its new name, so messages about the work can point to a path
    // that exists.
    EXPECT_EQ(store.ClaimedPath(), aside) << "where the work now is";
    // For a sound copy this deletes the file. Here it must not: the check of `aside` below expects
    // the damaged bytes to be there still.
    store.DeleteClaimed();
  } else {
    EXPECT_EQ(offer, RecoveryOffer::kNone);
    EXPECT_TRUE(window.questions.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
  if (c.bytes != nullptr) {
    EXPECT_EQ(ReadAllText(aside), bytes) << "kept as it was, never deleted unasked";
  } else {
    // A folder bearing a copy's name is moved aside as well; left in place, it would be told again
    // at each start.
    EXPECT_TRUE(std::filesystem::is_directory(aside));
  }

  // The same store is asked again. The entry no longer has a copy's extension, so it is neither
  // offered nor reported a second time.
  ScriptedWindow later;
  EXPECT_EQ(OfferLeftCopy(store, later, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(later.LogLines().empty()) << "told once";
}

std::string CutInTheImage() { return LongCopy().substr(0, 200000); }
std::string CutInTheText() {
  const std::string whole = FormatRecoveryCopy(TextOnlyCopy());
  // The text starts at byte 93 and takes 10 bytes. The cut at 93 + 3 = 96 leaves "t" and half of
  // "y", and such a part is not offered as if it were the whole.
  return whole.substr(0, TypedAt(whole) + 3);
}
std::string CutInTheFirstLine() { return "h4text reco"; }
std::string Empty() { return ""; }
std::string OtherVersion() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  // The replaced text has the same length, 10 characters, so nothing else in the file moves and
  // the version is the only difference.
  return bytes.replace(bytes.find("recovery 2"), 10, "recovery 9");
}
// The signature of a PNG file: a file of another kind is told as such, not as a copy that was cut
// short.
std::string NotACopy() { return "\x89PNG\r\n\x1A\n"; }
// 112 - 6 = 106 bytes. Gone are the B, its line break and the "end" line; the text before the
// image is complete and can be offered.
std::string FirstFormatCut() { return FirstFormat().substr(0, FirstFormat().size() - 6); }
// The copy itself is 125 bytes long, so the first byte too many is at offset 125.
std::string MoreAfterTheEnd() { return FormatRecoveryCopy(TextOnlyCopy()) + "x"; }
std::string BadField() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  // The field starts at byte 54, after 18 + 8 + 7 + 9 + 12 bytes of earlier lines. It comes before
  // the text, so the reader stops there and no text is offered.
  return bytes.replace(bytes.find("encoding latin1"), 15, "encoding ebcdic");
}

// The text is offered when the reader got past its end before meeting the fault: a cut in the
// image, a wrong check sum, or a byte after the end. Faults in front of the text or inside it
// leave nothing to offer.
INSTANTIATE_TEST_SUITE_P(
    Copies, BrokenCopyTest,
    testing::Values(
        BrokenCase{"CutInTheImage", CutInTheImage, "it is cut short after 200000 bytes",
                   u"the text that was typed"},
        BrokenCase{"CutInTheText", CutInTheText, "it is cut short after 96 bytes", nullptr},
        BrokenCase{"CutInTheFirstLine", CutInTheFirstLine, "it is cut short after 11 bytes",
                   nullptr},
        BrokenCase{"Empty", Empty, "it is empty", nullptr},
        BrokenCase{"ChangedInside", FlipTextByte, "its check sum does not match its content",
                   u"uyped"},
        BrokenCase{"OtherVersion", OtherVersion,
                   "it was written in a format this program does not know ('h4text recovery 9')",
                   nullptr},
        BrokenCase{"NotACopy", NotACopy, "it is not a recovery copy of this program", nullptr},
        BrokenCase{"FirstFormatCut", FirstFormatCut, "it is cut short after 106 bytes", u"hi"},
        BrokenCase{"MoreAfterTheEnd", MoreAfterTheEnd, "it goes on after its end, at byte 125",
                   u"typed"},
        BrokenCase{"BadField", BadField, "it holds bytes that do not belong there at byte 54",
                   nullptr},
        BrokenCase{"AFolder", nullptr, "it is not a regular file", nullptr}),
    test::CaseName());

}  // namespace
}  // namespace h4
