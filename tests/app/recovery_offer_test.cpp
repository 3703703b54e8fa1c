// Offering the left copies: each answer does what it says, a copy that
// cannot be read whole is told and its text offered, and the image's
// changes go back over the file as it is now.

#include "app/recovery_offer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/text_view.h"
#include "recovery_support.h"
#include "rom/rom_commands.h"
#include "support/case_name.h"
#include "support/scripted_window.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "table/char_table.h"

namespace h4 {
namespace {

// The time a question names: the local time to the second, each field of
// it in its place, across a change of month, day and year.
TEST(LocalTimeText, IsTheLocalTimeToTheSecond) {
  // The zone strings are POSIX TZ values, whose sign counts hours behind UTC: "<+0530>-5:30" is
  // five and a half hours ahead, so midnight UTC plus 7 seconds reads 05:30:07, and "<-03>3" is
  // three hours behind, so the same midnight is still 21:00:00 of the old year.
  struct Row {
    const char* zone;
    std::int64_t seconds;
    const char* text;
  };
  // 1767225600 is 2026-01-01 00:00:00 UTC.
  const Row rows[] = {
      {"UTC0", 1767225600, "2026-01-01 00:00:00"},
      {"UTC0", 1767225600 - 1, "2025-12-31 23:59:59"},
      {"UTC0", 1000000000, "2001-09-09 01:46:40"},
      {"<+0530>-5:30", 1767225600 + 7, "2026-01-01 05:30:07"},
      {"<-03>3", 1767225600, "2025-12-31 21:00:00"},
  };
  for (const Row& row : rows) {
    // The rows share one expectation, so the trace is what tells which zone and second failed.
    SCOPED_TRACE(std::string(row.zone) + " at " + std::to_string(row.seconds));
    // The zone has to be in force while LocalTimeText runs, so the object is made first and lives
    // to the end of this turn of the loop.
    const test::ScopedTimeZone zone(row.zone);
    EXPECT_EQ(LocalTimeText(row.seconds), row.text);
  }
}

using test::ReadAllText;
using test::RecoveryStoreTest;
using test::ScriptedWindow;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Reply = ScriptedWindow::Reply;

// No paths and no image changes, so the formatted copy is short and its layout fixed. The byte
// positions in the BrokenCase rows (54, 96 and 125) are counted in this copy; changing a field
// here moves them.
RecoveryCopy TextOnlyCopy() {
  RecoveryCopy copy;
  copy.SavedAt = 5;
  copy.Text = u"typed";
  copy.TextModified = true;
  return copy;
}

// The expected text comes straight from localtime_r and strftime, not from LocalTimeText, so the
// question is checked independently and in whatever zone the machine runs in.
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

// The Log line expected for one discarded copy. The caller passes the places already quoted and
// joined, as in "'game.nes', the text view".
std::string Discarded(std::int64_t savedAt, const std::string& files) {
  return "The unsaved work from " + LocalTimeText(savedAt) + " (" + files + ") was discarded.";
}

// One copy left: the window's question, and No asks again before anything
// is deleted.
struct OfferCase {
  const char* name;
  // One reply for each question, in the order they are asked; the test also checks that exactly
  // this many questions came.
  std::vector<Reply> replies;
  RecoveryOffer offer;
  // Counted after the test has deleted a recovered copy, which is why the Yes row says false.
  bool copyStays;
  bool discarded;  // a Log line says so
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const OfferCase& row, std::ostream* out) { *out << row.name; }

// RecoveryStoreTest is already a fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class RecoveryOfferTest : public RecoveryStoreTest,
                          public testing::WithParamInterface<OfferCase> {};

TEST_P(RecoveryOfferTest, EachAnswerDoesWhatItSays) {
  const OfferCase& c = GetParam();
  const std::string rom = dir_.File("game.nes");
  {
    // The block ends the writing store before the offering one is opened, so the copy is found as
    // one left behind by an earlier run.
    RecoveryStore left(Folder());
    RecoveryCopy kept = Copy(1767225600, u"typed");
    // With an image path and no text path, the copy names two places: the quoted image and "the
    // text view". The discard question and the Log line below both have to list them.
    kept.RomPath = rom;
    ASSERT_TRUE(left.Write(kept).Ok());
  }
  RecoveryStore store(Folder());
  ScriptedWindow window;
  for (const Reply reply : c.replies) window.yesNoAnswers.push_back(reply);
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), c.offer);
  // An assertion that stops the test, because the questions are indexed below. It also catches a
  // second question after a plain Yes or Escape.
  ASSERT_EQ(window.questions.size(), c.replies.size());
  // The question is built here from a copy with the same time but no text and no path, so it must
  // depend on nothing but the time.
  EXPECT_EQ(window.questions[0].text, RecoveryQuestion(Copy(1767225600, u"")));
  for (const auto& question : window.questions) {
    EXPECT_EQ(question.caption, "Recover unsaved work...");
    // Escape has to come back as an answer of its own. If it counted as No, the first question
    // would lead on to discarding and the second could not be left without a decision.
    EXPECT_EQ(question.escape, EscapeAnswers::kCancelled);
  }
  if (c.replies.size() > 1) {
    EXPECT_EQ(window.questions[1].text, "Discard the unsaved work from " +
                                            LocalTimeText(1767225600) + " ('" + rom +
                                            "', the text view)? It cannot be brought back.");
  }
  EXPECT_TRUE(window.leftWorkLists.empty()) << "one copy is one question, not a list";
  // The out parameter carries the work when the offer is kRecover and must not carry it for the
  // other results.
  EXPECT_EQ(copy.Text == u"typed", c.offer == RecoveryOffer::kRecover);
  // Recovering leaves the copy on disk, claimed by the store, until it is deleted explicitly.
  // Doing so here makes the count below 0 for the Yes row.
  if (c.offer == RecoveryOffer::kRecover) store.DeleteClaimed();
  EXPECT_EQ(CopiesInFolder(), c.copyStays ? 1u : 0u);
  EXPECT_EQ(window.LogLines(),
            c.discarded ? Lines{Discarded(1767225600, "'" + rom + "', the text view")} : Lines{});
}

// A copy is deleted on No followed by Yes. Each other way out of the second question, and Escape
// at the first, gives kKept and leaves the file with nothing in the Log.
INSTANTIATE_TEST_SUITE_P(
    Answers, RecoveryOfferTest,
    testing::Values(
        OfferCase{"Yes", {Reply::kYes}, RecoveryOffer::kRecover, false, false},
        OfferCase{"NoThenYes", {Reply::kNo, Reply::kYes}, RecoveryOffer::kDeleted, false, true},
        OfferCase{"NoThenNo", {Reply::kNo, Reply::kNo}, RecoveryOffer::kKept, true, false},
        OfferCase{"NoThenEscape", {Reply::kNo, Reply::kEscape}, RecoveryOffer::kKept, true, false},
        OfferCase{"Escape", {Reply::kEscape}, RecoveryOffer::kKept, true, false}),
    test::CaseName());

// Three copies left (written at 100, 200 and 300): one list, newest first,
// whatever the answers; the copies go as the answers say.
using Answer = LeftWorkAnswer;
struct ManyCase {
  const char* name;
  std::vector<Answer> answers;           // to the list, newest first
  // Set exactly when the row expects the question: a row with a kDiscard answer needs a reply
  // here, and one without must leave it empty.
  std::optional<Reply> discardReply;     // to the question before discarding; nullopt: none
  const char16_t* recovered;             // nullptr: none
  // Newest first, the order in which ClaimLeftCopies returns them.
  std::vector<const char16_t*> staying;  // the texts of the copies that stay
  RecoveryOffer offer;
};

void PrintTo(const ManyCase& row, std::ostream* out) { *out << row.name; }

class ManyCopiesTest : public RecoveryStoreTest, public testing::WithParamInterface<ManyCase> {};

TEST_P(ManyCopiesTest, AreOneListAndEachAnswerDoesWhatItSays) {
  const ManyCase& c = GetParam();
  const std::string script = dir_.File("script.txt");
  // Written as 100, 300, 200, so neither the order of writing nor its reverse gives newest first;
  // the list has to be sorted by time.
  for (auto [when, text] :
       {std::pair{100, u"older"}, std::pair{300, u"newest"}, std::pair{200, u"middle"}}) {
    // Each copy gets a store of its own that ends before the next begins, which leaves three
    // separate pieces of work as three runs would.
    RecoveryStore left(Folder());
    RecoveryCopy kept = Copy(when, text);
    // Just the middle copy has a file, so the list must show both forms: a quoted path and "the
    // text view".
    if (when == 200) kept.TextPath = script;
    ASSERT_TRUE(left.Write(kept).Ok());
  }
  RecoveryStore store(Folder());
  ScriptedWindow window;
  // One set of answers for one list; the i-th answer belongs to the i-th entry shown, so index 0
  // is the copy of time 300.
  window.leftWorkAnswers.push_back(c.answers);
  if (c.discardReply) window.yesNoAnswers.push_back(*c.discardReply);
  RecoveryCopy copy;
  EXPECT_EQ(OfferLeftCopy(store, window, copy), c.offer);

  ASSERT_EQ(window.leftWorkLists.size(), 1u);
  const ScriptedWindow::LeftWorkList& list = window.leftWorkLists[0];
  EXPECT_EQ(list.caption, "Recover unsaved work...");
  EXPECT_EQ(list.text,
            "3 pieces of unsaved work were found. Recover one of them; discard the others, or "
            "keep them for the next start.");
  EXPECT_EQ(list.entries, (std::vector<LeftWorkEntry>{{LocalTimeText(300), "the text view"},
                                                      {LocalTimeText(200), "'" + script + "'"},
                                                      {LocalTimeText(100), "the text view"}}));
  // These two arrays run parallel to c.answers, newest first, so one index picks the answer, the
  // place and the time of the same copy.
  const std::string files[] = {"the text view", "'" + script + "'", "the text view"};
  const std::int64_t times[] = {300, 200, 100};
  std::string named;  // the discard question's list, and the Log's lines
  Lines log;
  std::size_t discards = 0;
  // Builds the single question that covers all the discards. With all three it reads "the unsaved
  // work from <300> (...), from <200> (...) and from <100> (...)"; with just the last, "the
  // unsaved work from <100> (...)". The "and" is tied to index 2, so a row with several discards
  // has to include the last entry, as the rows here do.
  for (std::size_t i = 0; i < 3; ++i) {
    if (c.answers[i] != Answer::kDiscard) continue;
    named += std::string(discards == 0 ? " the unsaved work"
                         : i == 2      ? " and"
                                       : ",") +
             " from " + LocalTimeText(times[i]) + " (" + files[i] + ")";
    ++discards;
    log.push_back(Discarded(times[i], files[i]));
  }
  if (c.discardReply) {
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, "Discard" + named + "? It cannot be brought back.");
  } else {
    EXPECT_TRUE(window.questions.empty());
  }
  // An empty optional also differs from kYes, so this clears the expected lines both when the
  // question was refused and when it was not asked: nothing may be logged as discarded without a
  // Yes.
  if (c.discardReply != Reply::kYes) log.clear();
  EXPECT_EQ(window.LogLines(), log);

  if (c.recovered == nullptr) {
    EXPECT_TRUE(copy.Text.empty());
  } else {
    EXPECT_TRUE(copy.Text == c.recovered);
    // Removes the recovered copy, which would otherwise turn up among the staying ones below.
    store.DeleteClaimed();
  }
  std::vector<std::u16string> staying;
  // A second store claims what remains while the first is still alive, so offering must have let
  // go of the copies it did not recover.
  for (const LeftCopy& left : RecoveryStore(Folder()).ClaimLeftCopies()) {
    staying.push_back(left.Copy.Text);
  }
  EXPECT_EQ(staying, std::vector<std::u16string>(c.staying.begin(), c.staying.end()));
}

// Traced for OneOfEach: the answers Later, Recover, Discard fall on 300, 200 and 100, so "middle"
// is handed back, "older" is deleted after the Yes and "newest" stays. Recovering outranks
// discarding in the result. Anything but Yes to the discard question deletes none of the copies,
// even those marked kDiscard. In RecoverTwo the second kRecover acts like kLater, and "middle"
// stays.
INSTANTIATE_TEST_SUITE_P(
    Answers, ManyCopiesTest,
    testing::Values(ManyCase{"OneOfEach",
                             {Answer::kLater, Answer::kRecover, Answer::kDiscard},
                             Reply::kYes,
                             u"middle",
                             {u"newest"},
                             RecoveryOffer::kRecover},
                    ManyCase{"DiscardAllSure",
                             {Answer::kDiscard, Answer::kDiscard, Answer::kDiscard},
                             Reply::kYes,
                             nullptr,
                             {},
                             RecoveryOffer::kDeleted},
                    ManyCase{"DiscardAllThenNotSure",
                             {Answer::kDiscard, Answer::kDiscard, Answer::kDiscard},
                             Reply::kNo,
                             nullptr,
                             {u"newest", u"middle", u"older"},
                             RecoveryOffer::kKept},
                    ManyCase{"DiscardTwoThenEscape",
                             {Answer::kDiscard, Answer::kLater, Answer::kDiscard},
                             Reply::kEscape,
                             nullptr,
                             {u"newest", u"middle", u"older"},
                             RecoveryOffer::kKept},
                    ManyCase{"LaterForAll",
                             {Answer::kLater, Answer::kLater, Answer::kLater},
                             std::nullopt,
                             nullptr,
                             {u"newest", u"middle", u"older"},
                             RecoveryOffer::kKept},
                    // One window holds one piece of work: the first one chosen.
                    ManyCase{"RecoverTwo",
                             {Answer::kRecover, Answer::kRecover, Answer::kDiscard},
                             Reply::kYes,
                             u"newest",
                             {u"middle"},
                             RecoveryOffer::kRecover}),
    test::CaseName());

// kNone means there was nothing to offer, as distinct from kKept, where copies exist and were left
// in place.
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
  // Must leave room for otherBytes below otherSize, since the test resizes the file first and then
  // copies them in without a check.
  std::size_t otherAt;    // where the other program wrote otherBytes
  Bytes otherBytes;       // nothing: the file is as it was
  std::size_t otherSize;  // the file's size afterwards
  Reply reply;            // to the question, when one is asked
  const char* asked;      // what the question says has changed; nullptr: none
  // Stands for both the expected bytes and RomModified: an image that got nothing back must not
  // count as changed.
  bool changesPutBack;
  // False means something of the image's changes is still not put back and not given up, so the
  // copy must stay for the next start.
  bool done;  // the copy's image part is done with
  Lines log;  // "@" stands for the file's name
};

void PrintTo(const RestoreCase& row, std::ostream* out) { *out << row.name; }

class RestoreTest : public testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, TheChangesGoBackOverTheFileAsItIsNowAndAConflictIsAsked) {
  const RestoreCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("game.nes");
  // The file as it was when the work was kept. The changes are taken between this and the edited
  // image, so they hold the old bytes as well as the new, and the old ones reveal a conflict.
  const Bytes kept(0x2000, 0x11);
  Bytes edited = kept;
  edited[0x1234] = 0xAB;
  edited[0x1240] = 0xCD;
  edited[0x1241] = 0xEF;
  RecoveryCopy copy;
  copy.RomPath = path;
  copy.RomChanges = ChangesBetween(kept, edited);

  Bytes now = kept;
  // Growth is filled with 0x22, unlike the 0x11 of the old content, so a restore that overwrote or
  // dropped the new tail would show in the comparison.
  now.resize(c.otherSize, 0x22);
  std::copy(c.otherBytes.begin(), c.otherBytes.end(), now.begin() + c.otherAt);
  test::WriteFileBytes(path, now);

  RomImage rom;
  ScriptedWindow window;
  // The image must be loaded before its changes can go back. The log is cleared afterwards so that
  // the lines compared at the end are those of the restore alone.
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
  // The expected image starts from the file as it is now and takes just the three edited bytes, so
  // what the other program wrote elsewhere has to survive. The bound matters for CutBeforeAChange,
  // where the file ends at 0x1238: 0x1234 goes back, 0x1240 and 0x1241 have no place.
  if (c.changesPutBack) {
    for (const std::size_t at : {0x1234u, 0x1240u, 0x1241u}) {
      if (at < expected.size()) expected[at] = edited[at];
    }
  }
  EXPECT_EQ(rom.Buffers->RomData, expected);
  EXPECT_EQ(rom.RomModified, c.changesPutBack) << "the questions protect what was put back";
  // Rebuild returns the image as loaded from the bytes kept before each change. Restoring
  // therefore has to keep the old bytes before it writes the new ones, or this would yield the
  // edited image.
  EXPECT_EQ(rom.Buffers->Loaded.Rebuild(rom.Buffers->RomData), now)
      << "patches are made against the file as it is now";
  EXPECT_EQ(test::ReadFileBytes(path), now) << "the file itself is not written";
  Lines log;
  // Each expected line must hold an "@": replace throws std::out_of_range when find returns npos.
  // The line is taken by value because it is altered here.
  for (std::string line : c.log) log.push_back(line.replace(line.find('@'), 1, "'" + path + "'"));
  EXPECT_EQ(window.LogLines(), log);
}

const std::string kRecovered = "Recovered the unsaved changes of @.";

// A conflict is a replaced byte that holds neither its old nor its new value, or a changed size.
// SameChangeMade already has 0xAB at 0x1234, so nothing is asked; 0x01 there is asked about.
// Growing to 0x2010 (8208) is asked about although no replaced byte differs. No drops the changes
// and is done; Escape decides nothing, so the copy stays. For the cut file even Yes is not done,
// since 2 of the 3 bytes lie past the end.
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
  // No file has been opened into this image, so the restore must refuse and say why, and returning
  // false keeps the copy for the next start.
  EXPECT_FALSE(RestoreRecoveredImage(rom, window, copy));
  EXPECT_EQ(window.LogLines(),
            (Lines{"Error: The unsaved changes of '" + path + "' could not be put back.",
                   "       The ROM file could not be opened."}));

  OpenRomFile(rom, window, path);
  // With the image now loaded but no changes in the copy, there is nothing left to do: the result
  // is true, and neither the Log nor the modified mark may move.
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
  // The bytes before and after the change are 0x40000 (262144) each, so a cut at 200000 bytes
  // falls inside the image part, well after the text has ended.
  copy.RomChanges = ImageChanges{0x80000, {{0x10, Bytes(0x40000, 0x11), Bytes(0x40000, 0x22)}}};
  return FormatRecoveryCopy(copy);
}

// Where the text "typed" of TextOnlyCopy begins in its file.
std::size_t TypedAt(const std::string& bytes) { return bytes.find(std::string("t\0y", 3)); }

// Flipping one bit of the first letter turns 0x74 into 0x75. All lengths and positions stay right,
// so the check sum is what gives the change away.
std::string FlipTextByte() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  bytes[TypedAt(bytes)] ^= 0x01;  // "typed" becomes "uyped": still read whole
  return bytes;
}

struct BrokenCase {
  const char* name;
  // A function and not a string, so the bytes are made when the test runs and the row can say
  // "folder" with nullptr.
  std::string (*bytes)();  // nullptr: the entry is a folder
  // The words between "cannot be read whole: " and the closing full stop of the Log line.
  const char* fault;
  const char16_t* text;  // what is offered; nullptr: nothing
};

void PrintTo(const BrokenCase& row, std::ostream* out) { *out << row.name; }

class BrokenCopyTest : public RecoveryStoreTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenCopyTest, IsToldWithItsPathItsTextIsOfferedAndItIsKeptAside) {
  const BrokenCase& c = GetParam();
  // No store has written here yet, so the test makes the folder itself before placing the broken
  // entry.
  std::filesystem::create_directories(Folder());
  const std::string path = Folder() + "/window-broken.h4recovery";
  std::string bytes;
  if (c.bytes == nullptr) {
    std::filesystem::create_directory(path);
  } else {
    bytes = c.bytes();
    test::WriteFileText(path, bytes);
  }
  // The extension is replaced, not added to, so the entry no longer looks like a recovery copy and
  // later offers pass it by.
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
    // LongCopy's image changes were cut partway. Putting back some of them would leave an image
    // that never existed, so the text is offered alone.
    EXPECT_FALSE(copy.RomChanges.has_value()) << "no part of the image's changes";
    EXPECT_EQ(store.ClaimedPath(), aside) << "where the work now is";
    // For a copy kept aside, giving up the claim must not remove the file: its bytes are read back
    // below, after this call.
    store.DeleteClaimed();
  } else {
    EXPECT_EQ(offer, RecoveryOffer::kNone);
    EXPECT_TRUE(window.questions.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // Setting the copy aside must take its lock file away too, or the lock would be left with
  // nothing to guard.
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
  if (c.bytes != nullptr) {
    EXPECT_EQ(ReadAllText(aside), bytes) << "kept as it was, never deleted unasked";
  } else {
    EXPECT_TRUE(std::filesystem::is_directory(aside));
  }

  // The same store offers again, and the entry set aside must neither be found nor reported a
  // second time.
  ScriptedWindow later;
  EXPECT_EQ(OfferLeftCopy(store, later, copy), RecoveryOffer::kNone);
  EXPECT_TRUE(later.LogLines().empty()) << "told once";
}

std::string CutInTheImage() { return LongCopy().substr(0, 200000); }
std::string CutInTheText() {
  const std::string whole = FormatRecoveryCopy(TextOnlyCopy());
  // The text starts at byte 93, so the cut at 96 falls inside its second UTF-16 unit. A text that
  // was not read to its stated length is not offered, not even the part that is there.
  return whole.substr(0, TypedAt(whole) + 3);
}
// A true beginning of the first line, 11 bytes long, so it is told as cut short and not as some
// other program's file.
std::string CutInTheFirstLine() { return "h4text reco"; }
std::string Empty() { return ""; }
std::string OtherVersion() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  // The replacement is as long as what it replaces, so the number in the first line is the sole
  // difference. An unknown format must stop the reading there, with no text offered, even though
  // the rest would still parse.
  return bytes.replace(bytes.find("recovery 2"), 10, "recovery 9");
}
// The opening bytes of a PNG file: they do not begin like a recovery copy, so the fault is a
// foreign file and not a cut one.
std::string NotACopy() { return "\x89PNG\r\n\x1A\n"; }
// A copy of the first format, which only builds between releases wrote.
std::string FirstFormat() {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the text; made from a plain pointer, the string would
  // end after "h".
  return "h4text recovery 1\nsaved 5\nrom 0\n\ntable 0\n\ntextpath 0\n\nencoding latin1\n"
         "textmodified 1\ntext 4\nh\0i\0\nimage 2\nAB\nend\n"s;
}
// The copy is 125 bytes long, so the extra byte sits at position 125, counted from 0. All before
// it was read whole, which is why the text is still offered.
std::string MoreAfterTheEnd() { return FormatRecoveryCopy(TextOnlyCopy()) + "x"; }
std::string BadField() {
  std::string bytes = FormatRecoveryCopy(TextOnlyCopy());
  // Both words have the same length, so nothing after them shifts. The fault is told at byte 54,
  // where the encoding line begins, and as the text comes later in the file, none is offered.
  return bytes.replace(bytes.find("encoding latin1"), 15, "encoding ebcdic");
}

// The text is offered when it was read to its end before the fault was met: a cut in the image, a
// wrong check sum or bytes after the end still give it, while a fault ahead of or within the text
// gives nothing.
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

// Work is put back as every frontend puts it back: the image with its
// unsaved changes over it, then the table, read from their paths (the
// window) or from the bytes a page kept (no file read), the same either
// way; the snapshot holds what the session held.
struct PutBackCase {
  const char* name;
  // True when the copy itself carries the file contents in RomFile and TableFile, as for a page;
  // false when they are read from the paths.
  bool byBytes;
  bool tableMissing;
};

void PrintTo(const PutBackCase& row, std::ostream* out) { *out << row.name; }

class PutBackTest : public testing::TestWithParam<PutBackCase> {};

TEST_P(PutBackTest, TheImageItsChangesAndTheTableComeBack) {
  const PutBackCase& c = GetParam();
  TempDir dir;
  const std::string rom = dir.File("game.nes");
  const std::string table = dir.File("game.tbl");
  const Bytes loaded(0x2000, 0x11);
  const std::string tableText = "41=A\r\n42=B\r\n";
  test::WriteFileBytes(rom, loaded);
  test::WriteFileText(table, tableText);

  Session before;
  ScriptedWindow window;
  OpenRomFile(before.RomImage, window, rom);
  ASSERT_EQ(LoadTableFileFrom(before.CharTable, window, table), 0);
  std::vector<std::uint8_t>& data = before.RomImage.Buffers->RomData;
  // Has to come before the two writes, since it saves the bytes as they are at that moment. The
  // end is exclusive: 0x1234 to 0x1236 covers the two bytes changed next.
  before.RomImage.Buffers->Loaded.KeepBefore(data, 0x1234, 0x1236);
  data[0x1234] = 0xAB;
  data[0x1235] = 0xCD;
  before.RomImage.RomModified = true;
  before.TextView.TextModified = true;
  before.TextView.TextPath = dir.File("day1.txt");
  before.ViewEncoding = TextEncoding::kUtf8;

  // The view's text and the time are handed in, not read from the session or a clock, so the test
  // can fix both.
  RecoveryCopy copy = SnapshotOfWork(before, u"typed", 42);
  EXPECT_EQ(copy.SavedAt, 42);
  EXPECT_EQ(copy.RomPath, rom);
  EXPECT_EQ(copy.TablePath, table);
  EXPECT_EQ(copy.TextPath, before.TextView.TextPath);
  EXPECT_TRUE(copy.TextModified);
  EXPECT_EQ(copy.Encoding, TextEncoding::kUtf8);
  EXPECT_EQ(copy.Text, u"typed");
  ASSERT_TRUE(copy.RomChanges.has_value());
  EXPECT_EQ(*copy.RomChanges, ChangesSinceLoad(before.RomImage));
  // The bytes still differ from the loaded file; the cleared mark alone decides that no changes
  // are kept.
  before.RomImage.RomModified = false;
  EXPECT_FALSE(SnapshotOfWork(before, u"", 0).RomChanges.has_value())
      << "an image without unsaved changes has none to keep";

  if (c.byBytes) {
    // The file as it was loaded, without the edits: PutBackWork has to lay the changes over it,
    // just as it does for a file read from its path.
    copy.RomFile = std::string(loaded.begin(), loaded.end());
    if (!c.tableMissing) copy.TableFile = tableText;
    // A page's files are no paths: nothing is read from them.
    std::filesystem::remove(rom);
    std::filesystem::remove(table);
  } else if (c.tableMissing) {
    std::filesystem::remove(table);
  }

  // A fresh session, so whatever is found in it afterwards came out of the copy and not from the
  // first half of the test.
  Session after;
  ScriptedWindow again;
  const PutBack back = PutBackWork(after, again, copy);
  EXPECT_TRUE(back.image);
  ASSERT_TRUE(IsRomLoaded(after.RomImage));
  EXPECT_EQ(after.RomImage.RomPath, rom);
  EXPECT_EQ(after.RomImage.Buffers->RomData, before.RomImage.Buffers->RomData);
  EXPECT_TRUE(after.RomImage.RomModified) << "the questions protect what was put back";
  EXPECT_EQ(after.RomImage.Buffers->Loaded.Rebuild(after.RomImage.Buffers->RomData), loaded)
      << "patches are made against the file as loaded";
  EXPECT_EQ(back.table, !c.tableMissing);
  // A missing table makes the result not whole but does not hold back the image, which comes back
  // with its changes in all four rows.
  EXPECT_EQ(back.whole, !c.tableMissing);
  EXPECT_EQ(after.TableLoaded(), !c.tableMissing);
  if (!c.tableMissing) {
    EXPECT_EQ(after.CharTable.DecodeTable, before.CharTable.DecodeTable);
  }
  const Lines& lines = again.log.Lines();
  // Opening the files may log lines of its own, so the recovery line is searched for instead of
  // comparing the whole Log.
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "Recovered the unsaved changes of '" + rom + "'."),
      lines.end())
      << testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Files, PutBackTest,
                         testing::Values(PutBackCase{"FromPaths", false, false},
                                         PutBackCase{"FromKeptBytes", true, false},
                                         PutBackCase{"TableGoneFromPaths", false, true},
                                         PutBackCase{"TableNotKept", true, true}),
                         test::CaseName());

// The view comes back with its file whether its text changed or not, its
// mark and its encoding, over whatever the session's view held; its file as
// it is now is what the text's changes are told against.
struct ViewBackCase {
  const char* name;
  const char* file;  // the copy's view file, under the test's folder; "" for none
  bool onDisk;       // the file is there to read
  bool changed;
  TextEncoding encoding;
  const char* said;  // "@" stands for the file's path
};

void PrintTo(const ViewBackCase& row, std::ostream* out) { *out << row.name; }

class ViewBackTest : public testing::TestWithParam<ViewBackCase> {};

TEST_P(ViewBackTest, TheTextKeepsItsFileMarkAndEncoding) {
  const ViewBackCase& c = GetParam();
  TempDir dir;
  // An empty name stays an empty path; joined to the folder it would name something and no longer
  // mean "no file".
  const std::string path = *c.file == '\0' ? std::string() : dir.File(c.file);
  const std::string bytes = "; day one\r\n";
  if (c.onDisk) test::WriteFileText(path, bytes);
  RecoveryCopy copy = TextOnlyCopy();
  copy.TextPath = path;
  copy.TextModified = c.changed;
  copy.Encoding = c.encoding;

  Session session;
  // What the view held before is replaced whole.
  const std::string old = dir.File("old.txt");
  test::WriteFileText(old, "old");
  // The mark, the path, the stamp and, below, the encoding are each set to something other than
  // the expected result, so a field that PutBackView forgot to replace would fail the test.
  session.TextView = {!c.changed, old, ContentStampOfFile(old)};
  session.ViewEncoding =
      c.encoding == TextEncoding::kUtf8 ? TextEncoding::kLatin1 : TextEncoding::kUtf8;

  const ViewBack back = PutBackView(session, copy);
  std::string said = c.said;
  // Rows without a file say "the text view", which has no "@", so here the replacement is
  // conditional.
  if (const std::size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, path);
  EXPECT_EQ(back.name, said);
  EXPECT_EQ(back.changed, c.changed);
  EXPECT_EQ(session.TextView.TextPath, path);
  EXPECT_EQ(session.TextView.TextModified, c.changed);
  EXPECT_EQ(session.ViewEncoding, c.encoding);
  // The stamp is taken from the file's present content. With no file to read, whether it is gone
  // or never was, there is no stamp at all.
  EXPECT_EQ(session.TextView.TextFileStamp,
            c.onDisk ? std::optional(ContentStampOfBytes(bytes)) : std::nullopt);
  // Checked just for files that are there; what a missing file counts as is left open here.
  EXPECT_FALSE(ViewFileChangedOnDisk(session.TextView) && c.onDisk)
      << "the file as it is now is the text's base";
}

// The mark and the file vary independently: an unchanged text still keeps its file, and a file
// gone since still gives its path as the name, though without a stamp.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewBackTest,
    testing::Values(
        ViewBackCase{"ChangedTextOfAFile", "day1.txt", true, true, TextEncoding::kUtf8, "'@'"},
        ViewBackCase{"UnchangedTextOfAFile", "day1.txt", true, false, TextEncoding::kLatin1, "'@'"},
        ViewBackCase{"FileGoneSince", "day1.txt", false, true, TextEncoding::kLatin1, "'@'"},
        ViewBackCase{"TypedTextOfNoFile", "", false, true, TextEncoding::kUtf8, "the text view"},
        ViewBackCase{"DecodedTextOfNoFile", "", false, false, TextEncoding::kLatin1,
                     "the text view"}),
    test::CaseName());

}  // namespace
}  // namespace h4
