// The session behind the page's controls, natively: the page's commands as
// its controls run them, on an image and a table kept as the page keeps a
// picked file, with the editor's text held here.

#include "web/web_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/recovery_offer.h"
#include "insert/insert_command.h"
#include "insert/script_spans.h"
#include "support/case_name.h"
#include "support/text_bank_fixture.h"
#include "web/page_fixture.h"

namespace h4 {
namespace {

using Lines = std::vector<std::string>;

const std::string kRegion = ".START-TEXT = $2F07D\r\n.END-TEXT = $2FC50\r\n";

std::string Chars(const test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using test::EditorText;
using test::Logged;
using test::Page;

// Only Decode Text leaves the view without its file; opening the same file
// again and a table that shows the text anew keep it, and a failed insertion
// of it puts the cursor on its line.
struct KeepRoute {
  const char* name;
  void (*run)(Page& page, const std::string& script);
};

void PrintTo(const KeepRoute& route, std::ostream* out) { *out << route.name; }

class PageKeepsTheViewsFile : public testing::TestWithParam<KeepRoute> {};

TEST_P(PageKeepsTheViewsFile, UntilDecodeText) {
  Page page;
  page.OpenImageAndTable();
  // Line 4 fails: no table entry for '~'; line 5 holds é in UTF-8.
  const std::string script = kRegion + ".TEXT\r\nAB~\r\n; caf\xC3\xA9\r\n.ENDT\r\n";
  page.Open(PageCommand::kOpenText, "day1.txt", script);
  ASSERT_EQ(page.session.TextName(), "day1.txt");

  GetParam().run(page, script);

  EXPECT_EQ(page.session.TextName(), "day1.txt");
  page.Run(PageCommand::kInsert);
  EXPECT_TRUE(Logged(page.log, "Inserting 'day1.txt'.")) << testing::PrintToString(page.log);
  ASSERT_TRUE(page.jump.has_value());
  EXPECT_EQ(page.jump->line, 4);
  EXPECT_EQ(page.jump->column, 3);
  page.Run(PageCommand::kDecode);
  EXPECT_EQ(page.session.TextName(), "") << "the decoded script is no file's";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, PageKeepsTheViewsFile,
    testing::Values(KeepRoute{"OpenTheSameFileAgain",
                              [](Page& page, const std::string& script) {
                                page.Open(PageCommand::kOpenText, "day1.txt", script);
                              }},
                    KeepRoute{"Utf8TableShowsTheTextAnew",
                              [](Page& page, const std::string&) {
                                page.Open(PageCommand::kOpenTable, "utf8.tbl",
                                          "0A=A\r\n0B=B\r\n0C=\xC3\xA9\r\n");
                                EXPECT_EQ(page.session.Encoding(), TextEncoding::kUtf8);
                                EXPECT_NE(page.view.find(u"caf\u00E9"), std::u16string::npos);
                              }}),
    test::CaseName());

// The switch the text cannot take is refused as the window refuses it,
// whether asked for or called for by a table.
TEST(WebSession, RefusesAnEncodingSwitchTheTextCannotTake) {
  Page page;
  page.OpenImageAndTable();
  page.view = u"\u00E4 and \u20AC";
  const std::string refused =
      "Error: The text holds a character that one byte per character cannot save; the text "
      "encoding was not switched.";
  EXPECT_EQ(page.session.SetEncoding(TextEncoding::kUtf8), std::nullopt);
  EXPECT_EQ(page.session.Encoding(), TextEncoding::kLatin1);
  EXPECT_EQ(page.log.back(), refused);
  page.Open(PageCommand::kOpenTable, "utf8.tbl", "0A=\xC3\x84\r\n");
  EXPECT_EQ(page.session.Encoding(), TextEncoding::kLatin1);
  EXPECT_EQ(page.log.back(), refused);
  EXPECT_EQ(page.view, u"\u00E4 and \u20AC");

  page.view = u"\u00C3\u00A4 and more";
  EXPECT_EQ(page.session.SetEncoding(TextEncoding::kUtf8), std::u16string(u"\u00E4 and more"));
}

// What the page shows beside the editor is the trial's: marks with the
// companion's columns (bytes) and the editor's, errors and warnings counted.
TEST(WebSession, AnalysisCountsAndPlacesWhatTheTrialFinds) {
  Page page;
  page.OpenImageAndTable();
  page.Open(PageCommand::kOpenTable, "utf8.tbl", "0A=A\r\n0B=B\r\n0C=\xC3\xA9\r\n");
  const EditorAnalysis analysis = page.session.Analyze(
      u".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\n\u00E9\u00E9~\n[$4]\n.ENDT\n");
  ASSERT_EQ(analysis.marks.size(), 2u);
  EXPECT_EQ(analysis.marks[0].line, 4);
  EXPECT_EQ(analysis.marks[0].column, 5) << "bytes, as the companion counts";
  EXPECT_EQ(analysis.viewColumns[0], 3) << "characters, where the editor puts it";
  EXPECT_EQ(analysis.marks[0].severity, MarkSeverity::kError);
  EXPECT_EQ(analysis.marks[1].severity, MarkSeverity::kWarning);
  EXPECT_EQ(
      analysis.room,
      "Room: 3021 of 3026 bytes left (counting 1 byte the table lacks as it stands), 1 error, "
      "1 warning");
  EXPECT_EQ(
      analysis.failure.rfind("(text view):4:5: error: no table entry for the character '~'", 0), 0u)
      << analysis.failure;
}

// The warm-up the page runs while idle decodes what Decode Text would show
// and leaves no trace: the image, the Log, the view and what the page would
// store are as they were, and nothing is asked.
TEST(WebSession, WarmUpDecodesAsDecodeTextWithoutATrace) {
  Page page;
  EXPECT_FALSE(page.session.WarmUp()) << "no image";
  page.Open(PageCommand::kOpenRom, "small.nes", Chars(test::PatternImage(0x100)));
  page.Open(PageCommand::kOpenTable, "game.tbl", test::SampleBankTableFile());
  ASSERT_TRUE(page.session.RomLoaded());
  EXPECT_FALSE(page.session.WarmUp()) << "an image too small for the text bank";
  page.Open(PageCommand::kOpenRom, "game.nes", Chars(test::PatternImage(0x40010)));
  ASSERT_TRUE(page.session.TableLoaded());
  page.Open(PageCommand::kOpenText, "day1.txt", kRegion + ".TEXT\r\nAB\r\n.ENDT\r\n");
  page.view += u"typed";
  page.session.SetTextModified();
  const Lines log = page.log;
  const RecoveryCopy before = page.session.Stored();
  const std::optional<std::vector<std::uint8_t>> imageBefore = page.session.RomBytes();

  const std::optional<std::u16string> script = page.session.WarmUp();

  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(page.log, log);
  EXPECT_FALSE(page.session.TakeViewText().has_value());
  const RecoveryCopy after = page.session.Stored();
  EXPECT_EQ(page.session.RomBytes(), imageBefore);
  EXPECT_EQ(after.RomFile, before.RomFile);
  EXPECT_FALSE(page.session.RomModified());
  EXPECT_FALSE(after.RomChanges.has_value());
  EXPECT_EQ(after.TextPath, "day1.txt");
  EXPECT_TRUE(after.TextModified);

  page.answers.push_back(YesNoAnswer::kNo);  // the typed text is dropped
  page.Run(PageCommand::kDecode);
  EXPECT_TRUE(page.answers.empty());
  EXPECT_EQ(page.view, EditorText(*script));
}

// The page colours a line as the window does: a character the view's
// encoding cannot write is marked where it stands, inside a comment too
// (Save TEXT DATA would refuse the text).
TEST(WebSession, AnalysisMarksWhatTheViewsEncodingCannotWrite) {
  Page page;
  page.OpenImageAndTable();
  ASSERT_EQ(page.session.Encoding(), TextEncoding::kLatin1);
  const EditorAnalysis analysis = page.session.Analyze(u"; it\u2019s\n");
  std::vector<std::pair<std::int64_t, std::int64_t>> unwritable;
  for (const EditorSpan& span : analysis.spans) {
    if (span.kind == static_cast<int>(SpanKind::kUnencodable)) {
      unwritable.emplace_back(span.from, span.to);
    }
  }
  EXPECT_EQ(unwritable, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4, 5}}));
}

// As in the window: edited text is the view's own, not the file's.
TEST(WebSession, EditedTextIsInsertedAsTheViews) {
  Page page;
  page.OpenImageAndTable();
  page.Open(PageCommand::kOpenText, "day1.txt", kRegion + ".TEXT\r\nAB\r\n.ENDT\r\n");
  page.Run(PageCommand::kInsert);
  EXPECT_TRUE(Logged(page.log, "Inserting 'day1.txt'."));
  page.view += u"; an edit\n";
  page.session.SetTextModified();
  page.log.clear();
  page.Run(PageCommand::kInsert);
  ASSERT_FALSE(page.log.empty());
  EXPECT_EQ(page.log.front(), std::string("Inserting '") + kTextViewName + "'.");
  EXPECT_EQ(page.session.TextName(), "day1.txt") << "the view still holds its file";
}

// The page's Save TEXT DATA is a download to a file of its own: even under
// the cartridge's or the table's name it replaces neither, and the image
// still saves as it stood.
TEST(WebSession, SaveTextDataUnderTheInputsNamesReplacesNeither) {
  Page page;
  page.OpenImageAndTable();
  const std::optional<std::vector<std::uint8_t>> image = page.session.RomBytes();
  for (const char* name : {"game.nes", "game.tbl"}) {
    SCOPED_TRACE(name);
    page.Open(PageCommand::kOpenText, name, "; a script\r\n");
    page.Run(PageCommand::kSaveText);
    const std::vector<PageDownload> downloads = page.session.TakeDownloads();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].name, name);
    EXPECT_EQ(downloads[0].bytes, "; a script\r\n");
    EXPECT_EQ(page.log.back(), std::string("Success: TEXT data saved to '") + name + "'.");
  }
  EXPECT_EQ(page.session.RomBytes(), image);
  EXPECT_EQ(page.session.TableName(), "game.tbl");
  page.Run(PageCommand::kSaveRom);
  const std::vector<PageDownload> saved = page.session.TakeDownloads();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "game.nes");
  EXPECT_EQ(saved[0].bytes, Chars(test::PatternImage(0x40010)));
}

// A question's Yes before the work is replaced hands the file to the
// browser's save; the work is called saved only once that save says so,
// and a save cancelled or refused keeps the work as it is, changed.
struct QuestionSaveCase {
  const char* name;
  OwnSave outcome;
  // Whether the action then goes on (the image or text replaced), and the
  // Log line of a save, if any.
  bool goesOn;
  const char* savedLine;
};

void PrintTo(const QuestionSaveCase& row, std::ostream* out) { *out << row.name; }

class QuestionSaveTest : public testing::TestWithParam<QuestionSaveCase> {};

TEST_P(QuestionSaveTest, OpeningAnImageOverChanges) {
  const QuestionSaveCase& c = GetParam();
  Page page;
  page.OpenImageAndTable();
  page.view = u".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nBA\n.ENDT\n";
  page.session.SetTextModified();
  page.Run(PageCommand::kInsert);
  ASSERT_TRUE(page.session.RomModified());
  const std::optional<std::vector<std::uint8_t>> changed = page.session.RomBytes();

  page.answers.push_back(YesNoAnswer::kYes);
  page.saveOutcomes.push_back(c.outcome);
  page.log.clear();
  page.Open(PageCommand::kOpenRom, "other.nes", Chars(test::PatternImage(0x40010)));

  ASSERT_EQ(page.saves.size(), 1u);
  EXPECT_EQ(page.saves[0].kind, SavedFileKind::kImage);
  EXPECT_EQ(page.saves[0].name, "game.nes");
  EXPECT_EQ(page.saves[0].bytes, std::string(changed->begin(), changed->end()));
  EXPECT_EQ(page.session.RomName(), c.goesOn ? "other.nes" : "game.nes");
  EXPECT_EQ(page.session.RomModified(), !c.goesOn);
  if (!c.goesOn) {
    EXPECT_EQ(page.session.RomBytes(), changed);
  }
  const std::string saved = c.savedLine;
  EXPECT_EQ(Logged(page.log, saved), !saved.empty()) << testing::PrintToString(page.log);
  for (const std::string& line : page.log) {
    if (saved.empty()) {
      EXPECT_EQ(line.find("ROM data was saved"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(page.session.TakeDownloads().empty()) << "the save went through the browser's save";
}

TEST_P(QuestionSaveTest, DecodingOverTypedText) {
  const QuestionSaveCase& c = GetParam();
  Page page;
  page.OpenImageAndTable();
  page.view = u"; my own \u00E9dit\n";
  page.session.SetTextModified();
  page.answers.push_back(YesNoAnswer::kYes);
  page.saveOutcomes.push_back(c.outcome);
  page.log.clear();
  page.Run(PageCommand::kDecode);

  ASSERT_EQ(page.saves.size(), 1u);
  EXPECT_EQ(page.saves[0].kind, SavedFileKind::kScript);
  EXPECT_EQ(page.saves[0].bytes,
            "; my own \xE9"
            "dit\r\n");
  EXPECT_EQ(page.view == u"; my own \u00E9dit\n", !c.goesOn);
  EXPECT_EQ(page.session.TextModified(), !c.goesOn);
  const std::string saved = std::string(c.savedLine).empty()
                                ? std::string()
                                : "Success: TEXT data saved to '" + c.outcome.name + "'.";
  EXPECT_EQ(Logged(page.log, saved), !saved.empty()) << testing::PrintToString(page.log);
  for (const std::string& line : page.log) {
    if (saved.empty()) {
      EXPECT_EQ(line.find("TEXT data saved"), std::string::npos) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, QuestionSaveTest,
    testing::Values(QuestionSaveCase{"Saved",
                                     {OwnSaveOutcome::kSaved, "mine.nes"},
                                     true,
                                     "ROM data was saved to 'mine.nes'."},
                    QuestionSaveCase{"HandedOver", {OwnSaveOutcome::kHandedOver, ""}, true, ""},
                    QuestionSaveCase{"Cancelled", {OwnSaveOutcome::kCancelled, ""}, false, ""},
                    QuestionSaveCase{"Refused", {OwnSaveOutcome::kFailed, ""}, false, ""}),
    test::CaseName());

// A script of no file is offered under the image's name, as the window's
// save dialog offers it.
TEST(WebSession, TheQuestionsSaveOffersTheViewsFileElseTheImagesName) {
  Page page;
  page.OpenImageAndTable();
  page.view = u"; typed\n";
  page.session.SetTextModified();
  page.answers.push_back(YesNoAnswer::kYes);
  page.saveOutcomes.push_back({OwnSaveOutcome::kCancelled, ""});
  page.Run(PageCommand::kDecode);
  // The cancelled save kept the text changed: No drops it.
  page.answers.push_back(YesNoAnswer::kNo);
  page.Open(PageCommand::kOpenText, "day1.txt", "; a script\r\n");
  ASSERT_EQ(page.session.TextName(), "day1.txt");
  page.view += u"; more\n";
  page.session.SetTextModified();
  page.answers.push_back(YesNoAnswer::kYes);
  page.saveOutcomes.push_back({OwnSaveOutcome::kCancelled, ""});
  page.Run(PageCommand::kDecode);
  ASSERT_EQ(page.saves.size(), 2u);
  EXPECT_EQ(page.saves[0].name, "game.txt");
  EXPECT_EQ(page.saves[1].name, "day1.txt") << "the view's file";
}

// The Log shows a line as the window's does: a control character in a
// picked file's name is "\xNN", never a line of its own.
TEST(WebSession, ControlCharactersOfALogLineAreShownEscaped) {
  Page page;
  page.Open(PageCommand::kOpenRom, "two\nlines\x1B[31m.nes", Chars(test::PatternImage(0x40010)));
  ASSERT_FALSE(page.log.empty());
  EXPECT_EQ(page.log.front(), "'two\\x0Alines\\x1B[31m.nes' loaded successfully!");
}

// Two pages at once (two test programs, or two sessions of one) keep their
// files apart: each reads back the image it was given under the same name.
TEST(WebSession, TwoSessionsAtOnceNeverShareAKeptFile) {
  Page first;
  Page second;
  const test::Bytes mine = test::PatternImage(0x40010);
  test::Bytes other = mine;
  other[0x2F07D] ^= 0xFF;
  const int kept = first.session.KeepFile("game.nes", Chars(mine));
  static_cast<void>(second.session.KeepFile("game.nes", Chars(other)));
  first.Run(PageCommand::kOpenRom, kept);
  EXPECT_EQ(first.session.RomBytes(), std::optional(mine));
}

// Restored text keeps the script's name, changed or not, as the window's
// recovered text keeps its file: Download script offers that name, and the
// storage's line names the script.
TEST(WebSession, RestoredTextKeepsTheScriptsName) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    Page page;
    page.OpenImageAndTable();
    page.Open(PageCommand::kOpenText, "day1.txt", "; a script\r\n");
    ASSERT_EQ(page.session.TextName(), "day1.txt");
    if (changed) page.session.SetTextModified();
    Page next;
    next.session.Restore(page.session.Stored());
    EXPECT_EQ(next.session.TextName(), "day1.txt");
    EXPECT_EQ(next.session.TextModified(), changed);
    EXPECT_EQ(next.log, (Lines{std::string("Restored from this browser's storage: 'game.nes', "
                                           "table 'game.tbl', 'day1.txt'") +
                               (changed ? " (changed)." : ".")}));
    next.Run(PageCommand::kSaveText);
    const std::vector<PageDownload> saved = next.session.TakeDownloads();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().name, "day1.txt");
  }
}

// The work kept in the browser comes back as the window's recovery puts an
// image back: the image as it stood, changed, its patches still from the
// file as loaded.
TEST(WebSession, RestoredWorkIsTheImageAsItStoodOverTheFileAsLoaded) {
  Page page;
  page.OpenImageAndTable();
  page.view = u".START-TEXT = $2F07D\n.END-TEXT = $2FC50\n.TEXT\nABBA\n.ENDT\n";
  page.session.SetTextModified();
  page.Run(PageCommand::kInsert);
  ASSERT_TRUE(page.session.RomModified());
  const RecoveryCopy work = page.session.Stored();
  EXPECT_EQ(work.RomFile, std::optional(Chars(test::PatternImage(0x40010))));
  ASSERT_TRUE(work.RomChanges.has_value());
  EXPECT_FALSE(work.RomChanges->Changes.empty());

  Page next;
  next.session.Restore(work);
  EXPECT_EQ(next.log, (Lines{"Restored from this browser's storage: 'game.nes' (changed), table "
                             "'game.tbl', the text view (changed)."}));
  EXPECT_TRUE(next.session.RomModified());
  EXPECT_EQ(next.session.RomBytes(), page.session.RomBytes());
  EXPECT_EQ(next.session.Patch(PatchFormat::kBps), page.session.Patch(PatchFormat::kBps));
  EXPECT_EQ(next.session.Stored().RomFile, work.RomFile);
}

// A restore names what it brought back and when it was kept, and never says
// "Restored" for work that may be older than what the user last saw.
struct RestoreLineCase {
  const char* name;
  bool hasText;
  std::int64_t keptAt;
  std::int64_t changedAt;
  bool unsure;
  const char* line;  // "@" stands for the kept time, "#" for the changed one
};

void PrintTo(const RestoreLineCase& row, std::ostream* out) { *out << row.name; }

class RestoreLineTest : public testing::TestWithParam<RestoreLineCase> {};

TEST_P(RestoreLineTest, SaysWhatCameBackAndFromWhen) {
  const RestoreLineCase& c = GetParam();
  Page page;
  page.OpenImageAndTable();
  RecoveryCopy work = page.session.Stored();
  work.Text = c.hasText ? u"; typed" : u"";
  work.TextModified = c.hasText;
  work.SavedAt = c.keptAt;
  Page next;
  next.session.Restore(work, {c.changedAt, c.unsure});
  std::string line = c.line;
  if (const std::size_t at = line.find('@'); at != std::string::npos) {
    line.replace(at, 1, LocalTimeText(c.keptAt));
  }
  if (const std::size_t at = line.find('#'); at != std::string::npos) {
    line.replace(at, 1, LocalTimeText(c.changedAt));
  }
  EXPECT_EQ(next.log, Lines{line});
}

INSTANTIATE_TEST_SUITE_P(
    Works, RestoreLineTest,
    testing::Values(
        RestoreLineCase{"NoTextNoTime", false, 0, 0, false,
                        "Restored from this browser's storage: 'game.nes', table 'game.tbl'."},
        RestoreLineCase{"TextAndTime", true, 1767225600, 0, false,
                        "Restored from this browser's storage: 'game.nes', table 'game.tbl', the "
                        "text view (changed), as kept at @."},
        RestoreLineCase{"OlderThanTheLastChange", false, 1767225600, 1767225660, false,
                        "Warning: This browser's storage held only an earlier state of the work, "
                        "kept @; what was changed after it (until #) could not be kept. Back as it "
                        "was then: 'game.nes', table 'game.tbl'."},
        RestoreLineCase{"NotKnownWhetherOlder", true, 1767225600, 0, true,
                        "Warning: This browser's storage could not note whether the work changed "
                        "after @: a change made after that may be lost. Back as it was then: "
                        "'game.nes', table 'game.tbl', the text view (changed)."}),
    test::CaseName());

// Work left by tabs that are gone is asked about by the core's rule: work
// that holds nothing unsaved, and no later change lost, goes without a
// question; the rest is offered with the window's question, which names
// the files and the text view.
TEST(WebSession, LeftWorkIsOfferedOnlyWhereSomethingIsUnsaved) {
  RecoveryCopy typed;
  typed.SavedAt = 1767225600;
  typed.RomPath = "game.nes";
  typed.Text = u"; typed";
  typed.TextModified = true;
  RecoveryCopy saved = typed;
  saved.TextModified = false;
  RecoveryCopy changedImage = saved;
  changedImage.RomChanges = ImageChanges{};
  struct Case {
    std::vector<std::pair<RecoveryCopy, StorageState>> left;
    std::vector<YesNoAnswer> replies;
    std::vector<LeftWorkAnswer> answers;
    std::size_t asked;
  };
  for (const Case& c : std::vector<Case>{
           {{{saved, {}}}, {}, {LeftWorkAnswer::kDiscard}, 0},
           {{{saved, {}}, {typed, {}}},
            {YesNoAnswer::kYes},
            {LeftWorkAnswer::kDiscard, LeftWorkAnswer::kRecover},
            1},
           {{{changedImage, {}}}, {YesNoAnswer::kCancelled}, {LeftWorkAnswer::kLater}, 1},
           {{{saved, {1767225660, false}}}, {YesNoAnswer::kYes}, {LeftWorkAnswer::kRecover}, 1},
           {{{typed, {}}}, {YesNoAnswer::kNo, YesNoAnswer::kYes}, {LeftWorkAnswer::kDiscard}, 2},
       }) {
    SCOPED_TRACE(testing::PrintToString(c.answers.size()) + " left, " +
                 testing::PrintToString(c.asked) + " asked");
    Page page;
    page.answers.assign(c.replies.begin(), c.replies.end());
    page.session.SetLeftWork(c.left);
    page.Run(PageCommand::kOfferLeftWork);
    EXPECT_EQ(page.session.TakeLeftWorkAnswers(), c.answers);
    ASSERT_EQ(page.questions.size(), c.asked);
    if (c.asked > 0) {
      EXPECT_EQ(page.questions[0], RecoveryQuestion(typed));
    }
    if (c.asked > 1) {
      EXPECT_EQ(page.questions[1], "Discard the unsaved work from " + LocalTimeText(typed.SavedAt) +
                                       " ('game.nes', the text view)? It cannot be brought back.");
    }
  }
}

}  // namespace
}  // namespace h4
