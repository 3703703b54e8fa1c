// The recovery copy of unsaved work: its file keeps every byte of the work
// and refuses anything cut short; a copy is offered only when the window that
// wrote it is gone, and each answer to the offer does what it says.

#include "app/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

// The counter is an int because a one-byte counter would wrap from 255 to 0 and the loop would not
// end.
Bytes AllByteValues() {
  Bytes bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

struct CopyCase {
  const char* name;
  RecoveryCopy copy;
};

void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

class RecoveryFormatTest : public testing::TestWithParam<CopyCase> {};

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
  EXPECT_EQ(back->RomData, copy.RomData);
}

// Every shorter piece of a copy, and one byte more, is refused.
TEST_P(RecoveryFormatTest, RefusesACopyCutShortOrWithMore) {
  const std::string whole = FormatRecoveryCopy(GetParam().copy);
  // Starts at length 0, the empty input, and stops one byte short of the whole. The ASSERT ends
  // the loop at the first piece accepted, instead of reporting each later one too.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    ASSERT_FALSE(ParseRecoveryCopy(std::string_view(whole).substr(0, length)).has_value())
        << "cut at " << length << " of " << whole.size();
  }
  EXPECT_FALSE(ParseRecoveryCopy(whole + "x").has_value());
}

// Fills the fields with values that are hard to store: a path with a two-byte UTF-8 character, a
// path with a line break, which must not end its field, and image data with each byte value, line
// breaks and zero included.
RecoveryCopy FullCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  copy.RomPath = "/home/ann/h4/game \xC3\xA9.nes";
  copy.TablePath = "/home/ann/h4/game.tbl";
  copy.TextPath = "/home/ann/h4/text\nwith a line break.txt";
  copy.Encoding = TextEncoding::kUtf8;
  copy.TextModified = true;
  // Line breaks, a character no one byte holds, a lone escape of the UTF-8
  // view, and a character beyond the first 65536.
  copy.Text = u".TEXT\nK\u00E4ufer \u20AC\u2028";
  copy.Text += char16_t{0xDCE4};
  copy.Text += u"\U0001F600\r\n";
  copy.RomData = AllByteValues();
  return copy;
}

RecoveryCopy TextOnlyCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 5;
  copy.Text = u"typed";
  copy.TextModified = true;
  return copy;
}

// Here `RomData` has a value, an empty one. The format has to keep that apart from no value, which
// the comparison of the optionals checks.
RecoveryCopy EmptyImageCopy() {
  RecoveryCopy copy;
  copy.RomPath = "r";
  copy.RomData = Bytes();
  return copy;
}

INSTANTIATE_TEST_SUITE_P(Copies, RecoveryFormatTest,
                         testing::Values(CopyCase{"Everything", FullCopy()},
                                         CopyCase{"TextAlone", TextOnlyCopy()},
                                         CopyCase{"EmptyImage", EmptyImageCopy()},
                                         CopyCase{"Nothing", RecoveryCopy()}),
                         test::CaseName());

TEST(RecoveryFormat, RefusesAnotherVersionOrAMisspeltField) {
  const std::string whole = FormatRecoveryCopy(FullCopy());
  // Each first string has to occur in the formatted copy, since replace throws when find comes
  // back with npos. The leading line break in "\ntable " ties the match to the start of a line.
  for (const auto& [from, to] :
       {std::pair{"recovery 1", "recovery 2"}, std::pair{"encoding utf8", "encoding utf9"},
        std::pair{"textmodified 1", "textmodified 2"}, std::pair{"\ntable ", "\ntables "}}) {
    std::string changed = whole;
    changed.replace(changed.find(from), std::string(from).size(), to);
    EXPECT_FALSE(ParseRecoveryCopy(changed).has_value()) << from;
  }
}

TEST(RecoveryQuestion, NamesTheLocalDateAndTime) {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  // The expected text is worked out with localtime_r, so the test holds in whatever time zone it
  // runs.
  const std::time_t when = 1767225600;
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
  std::string Folder() const { return dir_.File("state/h4text/recovery"); }

  static RecoveryCopy Copy(std::int64_t savedAt, std::u16string text) {
    RecoveryCopy copy;
    copy.SavedAt = savedAt;
    copy.Text = std::move(text);
    copy.TextModified = true;
    return copy;
  }

  // Counts by file extension, so other files a store may keep there do not matter. The folder must
  // exist, or the iterator throws: call this after a Write.
  std::size_t CopiesInFolder() const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      n += entry.path().extension() == ".h4recovery" ? 1 : 0;
    }
    return n;
  }

  TempDir dir_;
};

TEST_F(RecoveryStoreTest, ACopyOfARunningWindowIsNeverOfferedOneLeftBehindIs) {
  // Held in an optional so that reset() can destroy the store halfway through the test, which
  // plays a window that ended without Remove.
  std::optional<RecoveryStore> left(std::in_place, Folder());
  ASSERT_TRUE(left->Write(Copy(10, u"left")).Ok());
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may enter the folder";

  RecoveryStore other(Folder());
  EXPECT_FALSE(other.ClaimLeftCopy().has_value()) << "its window still runs";

  left.reset();  // the window went without closing
  const std::optional<RecoveryCopy> found = other.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->Text == u"left");

  RecoveryStore third(Folder());
  EXPECT_FALSE(third.ClaimLeftCopy().has_value()) << "claimed by the window offering it";
  other.ReleaseClaimed();
  EXPECT_TRUE(third.ClaimLeftCopy().has_value()) << "let go, it is offered again";
  third.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), 0u);
  EXPECT_FALSE(RecoveryStore(Folder()).ClaimLeftCopy().has_value());
}

TEST_F(RecoveryStoreTest, TheNewestLeftCopyIsOfferedAndABrokenOneIsLeftAlone) {
  // Written out of order, 100, 300, 200, so the newest is neither the first nor the last file
  // made: the choice must go by `SavedAt`.
  for (auto [when, text] :
       {std::pair{100, u"older"}, std::pair{300, u"newest"}, std::pair{200, u"middle"}}) {
    // Lives for one round of the loop. At its end the store is destroyed and its copy counts as
    // left behind.
    RecoveryStore store(Folder());
    ASSERT_TRUE(store.Write(Copy(when, text)).Ok());
  }
  // Cut off in the second line, so it cannot be parsed. Four copies are then in the folder; one is
  // claimed and deleted, which leaves 3.
  test::WriteFileText(Folder() + "/window-1-1.h4recovery", "h4text recovery 1\nsaved");
  RecoveryStore store(Folder());
  const std::optional<RecoveryCopy> found = store.ClaimLeftCopy();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->SavedAt, 300);
  store.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), 3u) << "two older ones and the broken one stay";
}

TEST_F(RecoveryStoreTest, RemoveDropsTheOwnCopyAndAFolderThatCannotBeMadeFails) {
  RecoveryStore store(Folder());
  ASSERT_TRUE(store.Write(Copy(1, u"a")).Ok());
  ASSERT_TRUE(store.Write(Copy(2, u"b")).Ok()) << "rewritten in place of the first";
  EXPECT_EQ(CopiesInFolder(), 1u);
  store.Remove();
  EXPECT_EQ(CopiesInFolder(), 0u);

  // A plain file where a folder would have to be, so the folder below it cannot be made, even by
  // root.
  test::WriteFileText(dir_.File("file"), "x");
  RecoveryStore blocked(dir_.File("file/recovery"));
  const ReplaceResult result = blocked.Write(Copy(1, u"a"));
  EXPECT_EQ(result.status, ReplaceStatus::kCannotOpen);
  EXPECT_EQ(result.Reason(), "Not a directory");
}

// `copyStays` tells whether the file is still there at the end of the test. For Yes that is after
// the test has called DeleteClaimed itself.
struct OfferCase {
  const char* name;
  Reply reply;
  RecoveryOffer offer;
  bool copyStays;
};

void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }

// Takes the store's fixture and adds the parameter through WithParamInterface; TestWithParam would
// bring in testing::Test a second time.
class RecoveryOfferTest : public RecoveryStoreTest,
                          public testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOfferTest, EachAnswerDoesWhatItSays) {
  const OfferCase& c = GetParam();
  {
    RecoveryStore left(Folder());
    ASSERT_TRUE(left.Write(Copy(1767225600, u"typed")).Ok());
  }
  RecoveryStore store(Folder());
  ScriptedWindow window;
  window.yesNoAnswers.push_back(c.reply);
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), c.offer);
  ASSERT_EQ(window.questions.size(), 1u);
  // Built from a copy with the same time and no text: the question depends on the time alone.
  EXPECT_EQ(window.questions[0].text, RecoveryQuestion(Copy(1767225600, u"")));
  EXPECT_EQ(window.questions[0].caption, "Recover unsaved work...");
  EXPECT_EQ(window.questions[0].escape, EscapeAnswers::kCancelled);
  EXPECT_EQ(copy.Text == u"typed", c.offer == RecoveryOffer::kRecover);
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

// No store has written yet, so the folder may not even exist; that must count as no copy, not as a
// failure.
TEST_F(RecoveryStoreTest, NoCopyLeftAsksNothing) {
  RecoveryStore store(Folder());
  ScriptedWindow window;
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(window.questions.empty());
}

// --- Putting a recovered image back ----------------------------------------------

TEST(RestoreRecoveredImage, PutsTheChangesBackOverTheFileAndKeepsTheFileAsPatchBase) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  // 0x2000 equal bytes, so the single 0xAB at 0x1234 is the whole difference between file and
  // copy.
  const Bytes onDisk(0x2000, 0x11);
  test::WriteFileBytes(path, onDisk);
  RecoveryCopy copy;
  copy.RomPath = path;
  copy.RomData = onDisk;
  (*copy.RomData)[0x1234] = 0xAB;

  RomImage rom;
  ScriptedWindow window;
  OpenRomFile(rom, window, path);
  // Drops what opening the file logged, so that the check below sees the restore's lines alone.
  window.log.Clear();
  EXPECT_TRUE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(), Lines{"Recovered the unsaved changes of '" + path + "'."});
  EXPECT_EQ(rom.Buffers->RomData, *copy.RomData);
  EXPECT_TRUE(rom.RomModified) << "so the questions still protect them";
  // Rebuild undoes the change from what was kept: 0xAB at 0x1234 turns back into 0x11, which gives
  // the file's bytes again.
  EXPECT_EQ(rom.Buffers->Loaded.Rebuild(rom.Buffers->RomData), onDisk);
  EXPECT_EQ(test::ReadFileBytes(path), onDisk) << "the file itself is not written";
}

TEST(RestoreRecoveredImage, AnImageNotLoadedOrOfAnotherSizeIsNotTouched) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  test::WriteFileBytes(path, Bytes(0x100, 1));
  RecoveryCopy copy;
  copy.RomPath = path;
  // Twice the file's 0x100 bytes, which makes the second attempt fail by size. The first fails
  // earlier, because no image is open yet.
  copy.RomData = Bytes(0x200, 2);
  const std::string failed = "Error: The unsaved changes of '" + path + "' could not be put back.";

  RomImage rom;
  ScriptedWindow window;
  EXPECT_FALSE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(), (Lines{failed, "       The ROM file could not be opened."}));

  OpenRomFile(rom, window, path);
  window.log.Clear();
  EXPECT_FALSE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(),
            (Lines{failed, "       The ROM file is no longer of the same size."}));
  EXPECT_EQ(rom.Buffers->RomData, Bytes(0x100, 1));
  EXPECT_FALSE(rom.RomModified);

  copy.RomData.reset();
  window.log.Clear();
  EXPECT_TRUE(RestoreRecoveredImage(rom, window, copy)) << "no changes to put back";
  EXPECT_TRUE(window.LogLines().empty());
}

}  // namespace
}  // namespace h4
