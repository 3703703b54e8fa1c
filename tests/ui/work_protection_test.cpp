// The window never drops the translator's work without asking: text typed
// into the view and changes of the image are offered for saving before
// anything replaces or drops them, and every question can be cancelled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "common/program.h"
#include "form_window.h"
#include "support/case_name.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/text_view_bytes.h"
#include "ui_test_support.h"

namespace h4 {
namespace {

using test::FormWindow;
using test::ReadFileBytes;
using test::RomBytes;
using test::TempDir;
using test::WriteFileBytes;
using Lines = std::vector<std::string>;
using Reply = test::ScriptedWindow::Reply;

// Captions identify which question was asked. The tests compare them whole, so they must match the
// window's wording exactly.
constexpr char kTextCaption[] = "Save modified TEXT data...";
constexpr char kRomCaption[] = "Save modified ROM data...";

// An image whose text bank decodes: eleven pointers on one string of three
// codes, the rest of the region strings of length 0.
std::vector<std::uint8_t> DecodableImage() {
  // 0x30010 bytes reach past 0x2FC50, the last offset written below. The seed fixes the pattern,
  // so each call gives the same image and a test can compare a file with a second copy.
  std::vector<std::uint8_t> image = RomBytes(0x30010, 9);
  for (int n = 0; n < 11; ++n) {
    // Each pointer is stored low byte first, 0x6D then 0xB0, so all read 0xB06D. The last pair, n
    // = 10, fills 0x2F07B and 0x2F07C, right before the string at 0x2F07D.
    image[0x2F067 + 2 * n] = 0x6D;
    image[0x2F068 + 2 * n] = 0xB0;
  }
  // Clears the pattern bytes, which would otherwise be read as string lengths. The end offset is
  // exclusive, so 0x2FC50 is the last byte cleared.
  std::fill(image.begin() + 0x2F07D, image.begin() + 0x2FC51, 0);
  // The length byte comes first, then its three codes at 0x2F07E to 0x2F080.
  image[0x2F07D] = 3;
  image[0x2F07E] = 0x0A;
  image[0x2F07F] = 0x0B;
  image[0x2F080] = 0x0A;
  return image;
}

std::string ViewText(const TForm1& form) {
  return BytesFromViewText(form.vmText->document()->toRawText(), form.TheSession().ViewEncoding)
      .value_or("<not bytes>");
}

// Names each case of a route-by-case suite "Route_Case".
struct RouteAndCaseName {
  // GoogleTest accepts only letters, digits and underscores here and needs unique names, so the
  // name fields in the tables below must keep to that. Route AltX with case TextNo gives
  // "AltX_TextNo".
  template <typename Route, typename Case>
  std::string operator()(const testing::TestParamInfo<std::tuple<Route, Case>>& param) const {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
  }
};

// A real TForm1 whose commands talk to a scripted window, shown, with the
// focus in its text view.
class WorkTest : public testing::Test {
 protected:
  // The form and the scripted window refer to each other: the form takes the window's address
  // first, and the window gets the Qt layer once the form exists.
  WorkTest() : form_(&window_) { window_.qt = &form_.QtWindow(); }

  // The check stands here and not in the constructor because a fatal assertion needs a function
  // returning void. Failing here skips the test body, whose key presses need the focus.
  void SetUp() override { ASSERT_TRUE(test::ShowWithTextViewFocused(form_)); }

  std::string LoadRom(const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_.File("game.nes");
    WriteFileBytes(path, bytes);
    window_.openAnswers.push_back(path);
    form_.OpenROMfile1->trigger();
    EXPECT_TRUE(IsRomLoaded(form_.TheSession().RomImage));
    return path;
  }

  // Types at the end of the text view, as the user does.
  void Type(const char* text) {
    // Moving the cursor first makes the keys append, wherever a fill or an earlier step left it.
    form_.vmText->moveCursor(QTextCursor::End);
    QTest::keyClicks(form_.vmText, QString::fromLatin1(text));
  }

  // Lists the captions in the order asked, so one comparison checks the number, the kind and the
  // order of the questions.
  Lines Captions() const {
    Lines captions;
    for (const auto& question : window_.questions) captions.push_back(question.caption);
    return captions;
  }

  // Drops what the window recorded so far, so that later checks see only the step under test.
  // Queued answers and window_.text stay as they are.
  void Forget() {
    window_.questions.clear();
    window_.dialogs.clear();
    window_.log.Clear();
  }

  // The declaration order matters: window_ must exist before form_ takes its address and must
  // outlive it. The folder goes last, after the form that may still refer to its files.
  TempDir dir_;
  FormWindow window_;
  TForm1 form_;
};

TEST_F(WorkTest, TypingMarksTheTextChangedAndFillingOrSavingClearsIt) {
  EXPECT_FALSE(form_.TheSession().TextView.TextModified) << "the empty view at start is no work";
  LoadRom(DecodableImage());
  EXPECT_FALSE(form_.TheSession().TextView.TextModified)
      << "loading an image leaves the view alone";
  Type("x");
  EXPECT_TRUE(form_.TheSession().TextView.TextModified);

  window_.yesNoAnswers.push_back(false);
  form_.DecodeText1->trigger();
  EXPECT_EQ(Captions(), Lines{kTextCaption});
  EXPECT_FALSE(form_.TheSession().TextView.TextModified) << "the view was filled";
  Type("y");
  EXPECT_TRUE(form_.TheSession().TextView.TextModified);

  const std::string script = dir_.File("script.txt");
  window_.saveAnswers.push_back(script);
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_FALSE(form_.TheSession().TextView.TextModified) << "the text was saved";
  EXPECT_EQ(form_.TheSession().TextView.TextPath, script);

  Forget();
  form_.DecodeText1->trigger();
  EXPECT_TRUE(window_.questions.empty()) << "saved text is replaced without a question";
}

// --- Every route that closes the window --------------------------------------

struct CloseRoute {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; each gets
  // the form of the running test.
  void (*close)(TForm1& form);
};

void PrintTo(const CloseRoute& route, std::ostream* os) { *os << route.name; }

// These enter at different points: the menu action, the keyboard shortcut, the native window and
// the application. AltX needs the focus from SetUp, and CloseButton needs the form shown, since
// windowHandle() is null before a native window exists.
const CloseRoute kCloseRoutes[] = {
    {"ExitProgram", [](TForm1& form) { form.Exitprogram1->trigger(); }},
    {"AltX", [](TForm1& form) { QTest::keyClick(form.vmText, Qt::Key_X, Qt::AltModifier); }},
    {"CloseButton", [](TForm1& form) { form.windowHandle()->close(); }},
    {"DesktopRequest", [](TForm1&) { QApplication::closeAllWindows(); }},
};

// What the save dialog for the text is told: kNone queues no answer, kToFile a path, and
// kCancelled an empty answer.
enum class TextSave { kNone, kToFile, kCancelled };

// One row holds the unsaved work, the answers in the order the questions come, and the expected
// outcome. The closes field is about the first attempt only; a window that stays open is closed a
// second time by the test.
struct CloseCase {
  const char* name;
  bool textChanged;
  bool romChanged;
  std::vector<Reply> replies;
  TextSave textSave;
  bool romSaveFails;
  Lines captions;
  bool closes;
};

// GoogleTest finds this overload by argument type and prints it in a failure, in place of the raw
// bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name << " (text " << (c.textChanged ? "changed" : "unchanged") << ", image "
      << (c.romChanged ? "changed" : "unchanged") << ", " << c.replies.size() << " replies)";
}

// The number of replies equals the number of captions in every row. BothTextEscape has one of each
// because Escape at the text question ends the close before the image question;
// BothTextYesRomEscape saves the text and still stays open.
const CloseCase kCloseCases[] = {
    {"NothingChanged", false, false, {}, TextSave::kNone, false, {}, true},
    {"TextNo", true, false, {Reply::kNo}, TextSave::kNone, false, {kTextCaption}, true},
    {"TextYes", true, false, {Reply::kYes}, TextSave::kToFile, false, {kTextCaption}, true},
    {"TextYesSaveCancelled",
     true,
     false,
     {Reply::kYes},
     TextSave::kCancelled,
     false,
     {kTextCaption},
     false},
    {"TextEscape", true, false, {Reply::kEscape}, TextSave::kNone, false, {kTextCaption}, false},
    {"RomNo", false, true, {Reply::kNo}, TextSave::kNone, false, {kRomCaption}, true},
    {"RomYes", false, true, {Reply::kYes}, TextSave::kNone, false, {kRomCaption}, true},
    {"RomEscape", false, true, {Reply::kEscape}, TextSave::kNone, false, {kRomCaption}, false},
    {"RomYesSaveFails", false, true, {Reply::kYes}, TextSave::kNone, true, {kRomCaption}, false},
    {"BothNo",
     true,
     true,
     {Reply::kNo, Reply::kNo},
     TextSave::kNone,
     false,
     {kTextCaption, kRomCaption},
     true},
    {"BothYes",
     true,
     true,
     {Reply::kYes, Reply::kYes},
     TextSave::kToFile,
     false,
     {kTextCaption, kRomCaption},
     true},
    {"BothTextEscape", true, true, {Reply::kEscape}, TextSave::kNone, false, {kTextCaption}, false},
    {"BothTextYesRomEscape",
     true,
     true,
     {Reply::kYes, Reply::kEscape},
     TextSave::kToFile,
     false,
     {kTextCaption, kRomCaption},
     false},
};

class CloseWorkTest : public WorkTest,
                      public testing::WithParamInterface<std::tuple<CloseRoute, CloseCase>> {};

TEST_P(CloseWorkTest, AsksTextThenImageAndACancelOrFailedSaveKeepsTheWindowOpen) {
  const auto& [route, c] = GetParam();
  const std::vector<std::uint8_t> onDisk = DecodableImage();
  const std::string rom = LoadRom(onDisk);
  if (c.romChanged) {
    form_.TheSession().RomImage.Buffers->RomData[5] ^= 0xFF;
    form_.TheSession().RomImage.RomModified = true;
  }
  if (c.romSaveFails) form_.TheSession().RomImage.RomPath = dir_.File("gone/game.nes");
  if (c.textChanged) Type("my translation");
  const std::string typed = ViewText(form_);
  Forget();

  for (const Reply reply : c.replies) window_.yesNoAnswers.push_back(reply);
  const std::string script = dir_.File("script.txt");
  if (c.textSave == TextSave::kToFile) window_.saveAnswers.push_back(script);
  if (c.textSave == TextSave::kCancelled) window_.saveAnswers.push_back(std::nullopt);
  route.close(form_);
  QApplication::processEvents();

  EXPECT_EQ(Captions(), c.captions);
  EXPECT_TRUE(window_.yesNoAnswers.empty()) << "every question expected was asked";
  EXPECT_EQ(form_.isVisible(), !c.closes);
  EXPECT_EQ(form_.TheSession().RomImage.Buffers.has_value(), !c.closes);
  if (c.textSave == TextSave::kToFile) {
    EXPECT_EQ(ReadFileBytes(script), std::vector<std::uint8_t>(typed.begin(), typed.end()));
  }
  const bool romSaved = c.romChanged && !c.romSaveFails && c.replies.back() == Reply::kYes;
  std::vector<std::uint8_t> expected = onDisk;
  if (romSaved) expected[5] ^= 0xFF;
  EXPECT_EQ(ReadFileBytes(rom), expected);
  if (c.closes) return;

  // The window kept its work: the text as typed, the image's changes.
  EXPECT_EQ(ViewText(form_), typed);
  EXPECT_EQ(form_.TheSession().RomImage.RomModified, c.romChanged);
  // The next close asks again about what is still unsaved; No to each closes.
  Forget();
  const bool textStillChanged = c.textChanged && c.textSave != TextSave::kToFile;
  Lines again;
  if (textStillChanged) again.push_back(kTextCaption);
  if (c.romChanged) again.push_back(kRomCaption);
  for (std::size_t i = 0; i < again.size(); ++i) window_.yesNoAnswers.push_back(Reply::kNo);
  route.close(form_);
  QApplication::processEvents();
  EXPECT_EQ(Captions(), again);
  EXPECT_FALSE(form_.isVisible());
}

// Four routes times thirteen cases give 52 tests, so a new row in either table is run against the
// whole of the other.
INSTANTIATE_TEST_SUITE_P(RoutesAndAnswers, CloseWorkTest,
                         testing::Combine(testing::ValuesIn(kCloseRoutes),
                                          testing::ValuesIn(kCloseCases)),
                         RouteAndCaseName());

// --- Every route that replaces the text ----------------------------------------

struct ReplaceRoute {
  const char* name;
  // A pointer to member, because the table is built before a form exists; the test applies it to
  // its own form_.
  QAction* TForm1::*item;
  // True when the command shows a file dialog of its own, which then needs an answer queued
  // besides the one for the question.
  bool opensAFile;
};

void PrintTo(const ReplaceRoute& route, std::ostream* os) { *os << route.name; }

const ReplaceRoute kReplaceRoutes[] = {
    {"DecodeText", &TForm1::DecodeText1, false},
    {"DecodeTextPreFilled", &TForm1::DecodeTextprefilled1, false},
    {"OpenTextFile", &TForm1::OpenTEXTfile1, true},
};

struct ReplaceCase {
  const char* name;
  bool textChanged;
  // No value means that the command must not ask at all.
  std::optional<Reply> reply;
  TextSave textSave;
  bool replaces;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name << (c.textChanged ? " (text changed)" : " (text unchanged)");
}

// The text is replaced after No or a completed save. Escape and a cancelled save dialog both leave
// it alone.
const ReplaceCase kReplaceCases[] = {
    {"Unchanged", false, std::nullopt, TextSave::kNone, true},
    {"No", true, Reply::kNo, TextSave::kNone, true},
    {"Yes", true, Reply::kYes, TextSave::kToFile, true},
    {"YesSaveCancelled", true, Reply::kYes, TextSave::kCancelled, false},
    {"Escape", true, Reply::kEscape, TextSave::kNone, false},
};

class ReplaceWorkTest : public WorkTest,
                        public testing::WithParamInterface<std::tuple<ReplaceRoute, ReplaceCase>> {
};

TEST_P(ReplaceWorkTest, AsksBeforeReplacingChangedTextAndEscapeKeepsIt) {
  const auto& [route, c] = GetParam();
  LoadRom(DecodableImage());
  form_.DecodeText1->trigger();
  window_.text.reset();
  if (c.textChanged) Type("; my notes");
  const std::string before = ViewText(form_);
  Forget();

  const std::string chapter = dir_.File("chapter.txt");
  test::WriteFileText(chapter, ".TEXT\r\nfrom yesterday\r\n.ENDT\r\n");
  if (route.opensAFile) window_.openAnswers.push_back(chapter);
  if (c.reply) window_.yesNoAnswers.push_back(*c.reply);
  const std::string script = dir_.File("script.txt");
  if (c.textSave == TextSave::kToFile) window_.saveAnswers.push_back(script);
  if (c.textSave == TextSave::kCancelled) window_.saveAnswers.push_back(std::nullopt);
  (form_.*route.item)->trigger();

  EXPECT_EQ(Captions(), c.reply ? Lines{kTextCaption} : Lines{});
  if (c.textSave == TextSave::kToFile) {
    EXPECT_EQ(ReadFileBytes(script), std::vector<std::uint8_t>(before.begin(), before.end()));
  }
  if (!c.replaces) {
    EXPECT_EQ(ViewText(form_), before) << "the text stays as typed";
    EXPECT_TRUE(form_.TheSession().TextView.TextModified);
    return;
  }
  EXPECT_FALSE(form_.TheSession().TextView.TextModified);
  if (route.opensAFile) {
    EXPECT_EQ(ViewText(form_), ".TEXT\r\nfrom yesterday\r\n.ENDT\r\n");
    EXPECT_EQ(form_.TheSession().TextView.TextPath, chapter);
  } else {
    ASSERT_TRUE(window_.text.has_value());
    EXPECT_EQ(ViewText(form_), *window_.text);
  }
  // Nothing left to ask about when the window closes now.
  Forget();
  EXPECT_TRUE(form_.close());
  EXPECT_TRUE(window_.questions.empty());
}

INSTANTIATE_TEST_SUITE_P(RoutesAndAnswers, ReplaceWorkTest,
                         testing::Combine(testing::ValuesIn(kReplaceRoutes),
                                          testing::ValuesIn(kReplaceCases)),
                         RouteAndCaseName());

// --- Open ROM file over unsaved changes ---------------------------------------

struct OpenRomCase {
  const char* name;
  Reply reply;
  bool saveFails;
  bool loadsTheOther;
  bool savesTheFirst;
};

void PrintTo(const OpenRomCase& c, std::ostream* os) {
  *os << c.name << (c.saveFails ? " (the save fails)" : "");
}

class OpenRomWorkTest : public WorkTest, public testing::WithParamInterface<OpenRomCase> {};

TEST_P(OpenRomWorkTest, EscapeKeepsTheChangedImage) {
  const OpenRomCase& c = GetParam();
  const std::vector<std::uint8_t> onDisk = DecodableImage();
  const std::string first = LoadRom(onDisk);
  form_.TheSession().RomImage.Buffers->RomData[7] ^= 0xFF;
  form_.TheSession().RomImage.RomModified = true;
  if (c.saveFails) form_.TheSession().RomImage.RomPath = dir_.File("gone/game.nes");
  const std::string other = dir_.File("other.nes");
  WriteFileBytes(other, RomBytes(0x400, 1));
  Type("typed text");
  Forget();

  window_.openAnswers.push_back(other);
  window_.yesNoAnswers.push_back(c.reply);
  form_.OpenROMfile1->trigger();

  EXPECT_EQ(Captions(), Lines{kRomCaption}) << "the text is not touched by Open ROM file";
  EXPECT_EQ(form_.TheSession().RomImage.RomPath == other, c.loadsTheOther);
  EXPECT_EQ(form_.TheSession().RomImage.RomModified, !c.loadsTheOther);
  std::vector<std::uint8_t> expected = onDisk;
  if (c.savesTheFirst) expected[7] ^= 0xFF;
  EXPECT_EQ(ReadFileBytes(first), expected);
  EXPECT_EQ(ViewText(form_), "typed text");
  if (!c.loadsTheOther && !c.saveFails) {
    EXPECT_TRUE(window_.LogLines().empty());
  }
  if (c.saveFails) {
    EXPECT_EQ(window_.LogLines().size(), 2u) << "only the failed save's lines";
    ASSERT_TRUE(IsRomLoaded(form_.TheSession().RomImage)) << "the changed image is kept";
    EXPECT_EQ(form_.TheSession().RomImage.Buffers->RomData[7],
              static_cast<std::uint8_t>(onDisk[7] ^ 0xFF));
  }
  window_.yesNoAnswers.push_back(false);
  window_.yesNoAnswers.push_back(false);
  form_.close();
}

INSTANTIATE_TEST_SUITE_P(Answers, OpenRomWorkTest,
                         testing::Values(OpenRomCase{"Yes", Reply::kYes, false, true, true},
                                         OpenRomCase{"No", Reply::kNo, false, true, false},
                                         OpenRomCase{"Escape", Reply::kEscape, false, false, false},
                                         OpenRomCase{"YesSaveFails", Reply::kYes, true, false,
                                                     false}),
                         test::CaseName());

// --- Resuming yesterday's work ------------------------------------------------

// A script opened into the view and saved again is the same file, byte for
// byte: every byte value but the line ends' CR and LF, which stay CR LF.
TEST_F(WorkTest, OpenTextFileThenSaveTextDataGivesAByteIdenticalFile) {
  LoadRom(DecodableImage());
  std::string script = ".START-TEXT = $0x2F07D\r\n.TEXT\r\n";
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    script.push_back(static_cast<char>(b));
    if (b % 32 == 31) script += "\r\n";
  }
  script += "\r\n.ENDT\r\n\r\n";
  const std::string opened = dir_.File("yesterday.txt");
  WriteFileBytes(opened, std::vector<std::uint8_t>(script.begin(), script.end()));
  Forget();

  window_.openAnswers.push_back(opened);
  form_.OpenTEXTfile1->trigger();
  EXPECT_EQ(window_.LogLines(), Lines{"Success: TEXT data loaded from '" + opened + "'."});
  EXPECT_FALSE(form_.TheSession().TextView.TextModified);

  const std::string saved = dir_.File("today");
  window_.saveAnswers.push_back(saved);
  form_.DumpTEXTdatatoafile1->trigger();
  ASSERT_EQ(window_.dialogs.size(), 2u);
  EXPECT_EQ(window_.dialogs[1].setup.fileName, opened) << "the save offers the file opened";
  EXPECT_TRUE(std::filesystem::exists(saved)) << "the name is taken as given, no extension added";
  const std::vector<std::uint8_t> written = ReadFileBytes(saved);
  ASSERT_EQ(written.size(), script.size());
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(written[i], static_cast<std::uint8_t>(script[i]))
        << std::hex << "at 0x" << i << ": 0x" << int{written[i]} << " instead of 0x"
        << int{static_cast<std::uint8_t>(script[i])};
  }

  window_.saveAnswers.push_back(std::nullopt);
  form_.DumpTEXTdatatoafile1->trigger();
  EXPECT_EQ(window_.dialogs.back().setup.fileName, saved) << "then the file last saved";
}

// In the UTF-8 view too: a leading byte-order mark, and U+2028 and U+2029
// inside a line, come back as they were, and the line stays one line.
TEST_F(WorkTest, OpenTextFileThenSaveTextDataKeepsByteOrderMarkAndSeparatorsInUtf8) {
  LoadRom(DecodableImage());
  form_.Utf8Encoding1->trigger();
  ASSERT_EQ(form_.TheSession().ViewEncoding, TextEncoding::kUtf8);
  const std::string script =
      "\xEF\xBB\xBF.START-TEXT = "
      "$0x2F07D\r\n.TEXT\r\nK\xC3\xA4ufen\xE2\x80\xA8und\xE2\x80\xA9mehr\r\n"
      ".ENDT\r\n";
  const std::string opened = dir_.File("bom.txt");
  WriteFileBytes(opened, std::vector<std::uint8_t>(script.begin(), script.end()));
  Forget();
  window_.openAnswers.push_back(opened);
  form_.OpenTEXTfile1->trigger();
  ASSERT_EQ(window_.LogLines(), Lines{"Success: TEXT data loaded from '" + opened + "'."});
  EXPECT_EQ(form_.vmText->document()->blockCount(), 5) << "no line was split";

  const std::string saved = dir_.File("bom.saved");
  window_.saveAnswers.push_back(saved);
  form_.DumpTEXTdatatoafile1->trigger();
  const std::vector<std::uint8_t> written = ReadFileBytes(saved);
  EXPECT_EQ(std::string(written.begin(), written.end()), script);
}

// A FIFO picked as the image, the table or a text file never holds the
// window: it is opened without waiting for a writer and read as far as it
// goes. A helper thread opens each FIFO for writing after a while, so a
// window that waits fails the test instead of hanging it.
TEST_F(WorkTest, FifoPickedForAnyOpenNeverHoldsTheWindow) {
  LoadRom(DecodableImage());
  struct Pick {
    const char* name;
    QAction* action;
    std::string firstLine;
  };
  const Pick picks[] = {
      {"rom.nes", form_.OpenROMfile1, "       '" + dir_.File("rom.nes") + "'"},
      {"table.tbl", form_.OpenTABLEfile1, "Table file '" + dir_.File("table.tbl") + "' loaded"},
      {"text.txt", form_.OpenTEXTfile1, "Success: TEXT data loaded from '" + dir_.File("text.txt")},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.name);
    const std::string fifo = dir_.File(pick.name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    std::thread rescue([&] {
      for (int i = 0; i < 100 && !returned.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (returned.load()) return;
      rescued = true;
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd >= 0) ::close(fd);
    });
    Forget();
    window_.openAnswers.push_back(fifo);
    const auto started = std::chrono::steady_clock::now();
    pick.action->trigger();
    returned = true;
    rescue.join();
    EXPECT_FALSE(rescued.load()) << "the window waited for a writer";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    const Lines log = window_.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with(pick.firstLine);
    })) << testing::PrintToString(log);
  }
}

// Writes `bytes` to the non-blocking `fd`, waiting while it is full, until
// `deadline`.
bool WriteWithin(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      return false;
    }
  }
  return true;
}

// A FIFO that another program is still writing, picked as the image, the
// table or a text file, is read to its end while the window goes on
// painting: a dialog tells how many bytes came so far, and what is loaded
// is every byte the writer wrote. Cancel in that dialog stops the read, the
// open fails with its reason, and the writer is let go.
TEST_F(WorkTest, AFifoBeingWrittenIsReadToItsEndWithProgressOrCancelled) {
  LoadRom(DecodableImage());
  std::string script = ".START-TEXT = $2F07D\r\n";
  for (int i = 0; i < 400; ++i) script += "; line " + std::to_string(i) + "\r\n";
  const std::vector<std::uint8_t> image = RomBytes(0x40010, 5);
  struct Pick {
    const char* name;
    QAction* action;
    std::string content;
    // Whether the window holds `content` as read from `fifo`.
    std::function<bool(const TForm1&, const std::string& fifo)> loaded;
  };
  const Pick picks[] = {
      {"rom.nes", form_.OpenROMfile1, std::string(image.begin(), image.end()),
       [&](const TForm1& form, const std::string& fifo) {
         const RomImage& rom = form.TheSession().RomImage;
         return IsRomLoaded(rom) && rom.RomPath == fifo && rom.Buffers->RomData == image;
       }},
      {"table.tbl", form_.OpenTABLEfile1, "0A=A\n0B=B\n0C=C\n0D=D\n0E=E\n",
       [](const TForm1& form, const std::string& fifo) {
         const CharTable& table = form.TheSession().CharTable;
         return table.TablePath == fifo && table.DecodeTable[0x0C] == "C";
       }},
      {"text.txt", form_.OpenTEXTfile1, script,
       [&](const TForm1& form, const std::string& fifo) {
         return form.TheSession().TextView.TextPath == fifo && ViewText(form) == script;
       }},
  };
  for (const bool cancel : {false, true}) {
    for (const Pick& pick : picks) {
      SCOPED_TRACE(std::string(pick.name) + (cancel ? ", cancelled" : ""));
      const std::string fifo = dir_.File(std::string(cancel ? "c-" : "") + pick.name);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      // The writer holds the FIFO open before the window opens it (read and
      // write, which Linux opens at once), then writes its bytes in twenty
      // pieces over about eight tenths of a second; when cancelled, only the first
      // piece, until it is let go.
      const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      std::atomic<bool> letGo{false};
      std::thread writer([&] {
        // A window that does not read gives the writer up, not the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::size_t size = pick.content.size();
        for (std::size_t i = 0; i < 20; ++i) {
          const std::size_t from = size * i / 20;
          const std::size_t n = size * (i + 1) / 20 - from;
          if (!WriteWithin(fd, std::string_view(pick.content).substr(from, n), deadline)) break;
          if (cancel) {
            while (!letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        ::close(fd);
      });
      // The window's own turns while the stream comes, and what its dialog said.
      int turns = 0;
      QString said;
      QTimer watch;
      watch.setInterval(10);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<QProgressDialog*>(widget);
          if (dialog == nullptr || !dialog->isVisible() ||
              dialog->objectName() != QStringLiteral("StreamReadProgress")) {
            continue;
          }
          said = dialog->labelText();
          if (cancel) dialog->cancel();
        }
      });
      Forget();
      window_.openAnswers.push_back(fifo);
      watch.start();
      pick.action->trigger();
      watch.stop();
      letGo = true;
      writer.join();

      EXPECT_GT(turns, 10) << "the window did not go on while the stream came";
      EXPECT_TRUE(said.startsWith(
          QString::fromStdString("Reading '" + fifo + "' as another program writes it: ")))
          << said.toStdString();
      EXPECT_FALSE(said.contains(QStringLiteral(": 0 bytes"))) << said.toStdString();
      const Lines log = window_.LogLines();
      EXPECT_EQ(pick.loaded(form_, fifo), !cancel) << testing::PrintToString(log);
      EXPECT_EQ(std::count(log.begin(), log.end(), "       Operation canceled."), cancel ? 1 : 0)
          << testing::PrintToString(log);
    }
  }
}

// What holds for other line ends: every line break of the view is saved as
// CR LF, so a script whose lines end in LF alone comes back with CR LF ends
// (which the insertion reads alike), and a lone CR, which the view shows as a
// line break as editors do, comes back as CR LF: the rest of a comment after
// it becomes a line of its own.
TEST_F(WorkTest, OpenTextFileThenSaveTextDataEndsEveryLineInCrLf) {
  struct Case {
    const char* name;
    std::string opened;
    std::string saved;
  };
  const Case cases[] = {
      {"LfOnly", ".START-TEXT = $0x2F07D\n.TEXT\nAB\n.ENDT\n",
       ".START-TEXT = $0x2F07D\r\n.TEXT\r\nAB\r\n.ENDT\r\n"},
      {"Mixed", ".TEXT\r\nAB\n.ENDT", ".TEXT\r\nAB\r\n.ENDT"},
      {"LoneCarriageReturnInAComment", "; note\rHello\r\n", "; note\r\nHello\r\n"},
  };
  LoadRom(DecodableImage());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string opened = dir_.File(std::string(c.name) + ".txt");
    WriteFileBytes(opened, std::vector<std::uint8_t>(c.opened.begin(), c.opened.end()));
    Forget();
    window_.openAnswers.push_back(opened);
    form_.OpenTEXTfile1->trigger();
    ASSERT_EQ(window_.LogLines(), Lines{"Success: TEXT data loaded from '" + opened + "'."});

    const std::string saved = dir_.File(std::string(c.name) + ".saved");
    window_.saveAnswers.push_back(saved);
    form_.DumpTEXTdatatoafile1->trigger();
    const std::vector<std::uint8_t> written = ReadFileBytes(saved);
    EXPECT_EQ(std::string(written.begin(), written.end()), c.saved);
  }
}

// Decode Text, pre-filled shows exactly what the companion's decode --filled
// writes for the demo cartridge and its table; Decode Text what its decode
// writes.
TEST_F(WorkTest, DecodeTextPreFilledEqualsTheCompanionsOutput) {
  const std::string rom = dir_.File("demo.nes");
  const std::string table = std::string(H4_EXAMPLES_DIR) + "/demo.tbl";
  // The demo program writes the cartridge to the path it is given, so the window and the companion
  // decode the same file.
  const test::CliResult made = test::RunProgram(dir_, H4_DEMO_PATH, {rom}, dir_.path());
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string filled = dir_.File("filled.txt");
  const std::string plain = dir_.File("plain.txt");
  ASSERT_EQ(
      test::RunCli(dir_, {"decode", rom, table, "--filled", "-o", filled}, dir_.path()).exitCode,
      0);
  ASSERT_EQ(test::RunCli(dir_, {"decode", rom, table, "-o", plain}, dir_.path()).exitCode, 0);

  window_.openAnswers.push_back(rom);
  form_.OpenROMfile1->trigger();
  window_.openAnswers.push_back(table);
  form_.OpenTABLEfile1->trigger();

  struct Row {
    QAction* item;
    std::string expected;
  };
  // Both commands run in one window. The second replaces text that was just filled in and not
  // typed over, so no answer is queued for a question.
  for (const Row& row : {Row{form_.DecodeTextprefilled1, test::ReadFileString(filled)},
                         Row{form_.DecodeText1, test::ReadFileString(plain)}}) {
    // Adds the action's name to failures, since both rows run the same checks.
    SCOPED_TRACE(row.item->objectName().toStdString());
    row.item->trigger();
    ASSERT_TRUE(window_.text.has_value());
    EXPECT_EQ(*window_.text, row.expected);
    EXPECT_EQ(ViewText(form_), row.expected) << "and the view gives it back";
  }
  // Shows that the two outputs differ. Without this, a second command that left the first one's
  // text in place could pass.
  EXPECT_NE(test::ReadFileString(filled), test::ReadFileString(plain));
}

}  // namespace
}  // namespace h4
