// Offering the left copies: each answer does what it says, a copy that
// cannot be read whole is told and its text offered, and the image's
// changes go back over the file as it is now.

#include "app/recovery_offer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "recovery_support.h"
#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"

namespace h4 {
namespace {

using test::ReadAllText;
using test::RecoveryStoreTest;
using test::ScriptedWindow;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Reply = ScriptedWindow::Reply;

RecoveryCopy TextOnlyCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 5;
  copy.Text = u"typed";
  copy.TextModified = true;
  return copy;
}

TEST(RecoveryQuestion, NamesTheLocalDateAndTime) {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  const std::time_t when = 1767225600;
  std::tm local{};
  ASSERT_NE(localtime_r(&when, &local), nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  EXPECT_EQ(RecoveryQuestion(copy),
            "Unsaved work from " + std::string(text) + " was found. Recover it?");
}
struct OfferCase {
  const char* name;
  Reply reply;
  RecoveryOffer offer;
  bool copyStays;
};

void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }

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

TEST_F(RecoveryStoreTest, NoCopyLeftAsksNothing) {
  RecoveryStore store(Folder());
  ScriptedWindow window;
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(window.questions.empty());
}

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
  now.resize(c.otherSize, 0x22);
  std::copy(c.otherBytes.begin(), c.otherBytes.end(), now.begin() + c.otherAt);
  test::WriteFileBytes(path, now);

  RomImage rom;
  ScriptedWindow window;
  OpenRomFile(rom, window, path);
  window.log.Clear();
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
    for (const std::size_t at : {0x1234u, 0x1240u, 0x1241u}) {
      if (at < expected.size()) expected[at] = edited[at];
    }
  }
  EXPECT_EQ(rom.Buffers->RomData, expected);
  EXPECT_EQ(rom.RomModified, c.changesPutBack) << "the questions protect what was put back";
  EXPECT_EQ(rom.Buffers->Loaded.Rebuild(rom.Buffers->RomData), now)
      << "patches are made against the file as it is now";
  EXPECT_EQ(test::ReadFileBytes(path), now) << "the file itself is not written";
  Lines log;
  for (std::string line : c.log) log.push_back(line.replace(line.find('@'), 1, "'" + path + "'"));
  EXPECT_EQ(window.LogLines(), log);
}

const std::string kRecovered = "Recovered the unsaved changes of @.";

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

TEST(RestoreRecoveredImage, AnImageNotLoadedIsNotTouchedAndNoChangesAskNothing) {
  TempDir dir;
  const std::string path = dir.File("game.nes");
  test::WriteFileBytes(path, Bytes(0x100, 1));
  RecoveryCopy copy;
  copy.RomPath = path;
  copy.RomChanges = ChangesBetween(Bytes(0x100, 1), Bytes(0x100, 2));

  RomImage rom;
  ScriptedWindow window;
  EXPECT_FALSE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(),
            (Lines{"Error: The unsaved changes of '" + path + "' could not be put back.",
                   "       The ROM file could not be opened."}));

  OpenRomFile(rom, window, path);
  copy.RomChanges.reset();
  window.log.Clear();
  EXPECT_TRUE(RestoreRecoveredImage(rom, window, copy)) << "no changes to put back";
  EXPECT_TRUE(window.LogLines().empty());
  EXPECT_FALSE(rom.RomModified);
}
// --- Copies that cannot be read whole ----------------------------------------------------

// A copy whose image changes are long: its text is at the start.
std::string LongCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 1767225600;
  copy.RomPath = "/home/ann/game.nes";
  copy.Text = u"the text that was typed";
  copy.TextModified = true;
  copy.RomChanges = ImageChanges{0x80000, {{0x10, Bytes(0x40000, 0x11), Bytes(0x40000, 0x22)}}};
  return FormatRecoveryCopy(copy);
}

// Where the text "typed" of TextOnlyCopy begins in its file.
std::size_t TypedAt(const std::string& bytes) { return bytes.find(std::string("t\0y", 3)); }

std::string FlipTextByte() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  bytes[TypedAt(bytes)] ^= 0x01;  // "typed" becomes "uyped": still read whole
  return bytes;
}

struct BrokenCase {
  const char* name;
  std::string (*bytes)();  // nullptr: the entry is a folder
  const char* fault;
  const char16_t* text;  // what is offered; nullptr: nothing
};

void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class BrokenCopyTest : public RecoveryStoreTest, public testing::WithParamInterface<BrokenCase> {};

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
    EXPECT_EQ(store.ClaimedPath(), aside) << "where the work now is";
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
    EXPECT_TRUE(std::filesystem::is_directory(aside));
  }

  ScriptedWindow later;
  EXPECT_EQ(OfferLeftCopy(store, later, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(later.LogLines().empty()) << "told once";
}

std::string CutInTheImage() { return LongCopy().substr(0, 200000); }
std::string CutInTheText() {
  const std::string whole = FormatRecoveryCopy(TextOnlyCopy());
  return whole.substr(0, TypedAt(whole) + 3);
}
std::string CutInTheFirstLine() { return "h4text reco"; }
std::string Empty() { return ""; }
std::string OtherVersion() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  return bytes.replace(bytes.find("recovery 2"), 10, "recovery 9");
}
std::string NotACopy() { return "\x89PNG\r\n\x1A\n"; }
// A copy of the first format, which only builds between releases wrote.
std::string FirstFormat() {
  using namespace std::string_literals;
  return "h4text recovery 1\nsaved 5\nrom 0\n\ntable 0\n\ntextpath 0\n\nencoding latin1\n"
         "textmodified 1\ntext 4\nh\0i\0\nimage 2\nAB\nend\n"s;
}
std::string MoreAfterTheEnd() { return FormatRecoveryCopy(TextOnlyCopy()) + "x"; }
std::string BadField() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  return bytes.replace(bytes.find("encoding latin1"), 15, "encoding ebcdic");
}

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
        BrokenCase{"FirstFormat", FirstFormat,
                   "it was written in a format this program does not know ('h4text recovery 1')",
                   nullptr},
        BrokenCase{"MoreAfterTheEnd", MoreAfterTheEnd, "it goes on after its end, at byte 125",
                   u"typed"},
        BrokenCase{"BadField", BadField, "it holds bytes that do not belong there at byte 54",
                   nullptr},
        BrokenCase{"AFolder", nullptr, "it is not a regular file", nullptr}),
    test::CaseName());

}  // namespace
}  // namespace h4
