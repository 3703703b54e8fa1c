/*
 * Holds one page's work and runs its commands on it. Files come in as bytes through KeepFile,
 * which gives a number; Run takes a command with that number and passes it to RunCommand inside
 * session_.Run. Results are not returned but left in members: Log lines in window_, new editor
 * text in viewText_, files for the user in downloads_, a place to jump to in jump_. Analyze and
 * PreviewAt work on the text they are given instead, and return what they find. Stored packs the
 * work into a RecoveryCopy and Restore puts one back, with the project reopened after its image.
 */
#include "web/web_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <utility>

#include "app/dropped_file.h"
#include "app/project.h"
#include "app/recovery_offer.h"
#include "app/save_text_data.h"
#include "app/view_commands.h"
#include "app/view_progress.h"
#include "app/view_text.h"
#include "app/view_trial.h"
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/program.h"
#include "common/view_bytes.h"
#include "decode/script_template.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "insert/script_spans.h"
#include "patch/export_patch.h"
#include "rom/rom_commands.h"
#include "translation/filled_script.h"
#include "web/web_project.h"

namespace h4 {

namespace {

// A view of the string's own storage, not a copy: it must not outlive `text`, nor be used after
// `text` changes.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A file's name as the user knows it: never a path.
std::string FileNameOnly(const std::string& name) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name stays.
  // "a/b.tbl" gives "b.tbl"; "a/" gives an empty name and so "unnamed".
  std::string only = name.substr(name.find_last_of('/') + 1);
  if (only.empty() || only == "." || only == "..") only = "unnamed";
  return only;
}

// The name without its last extension: "game.v1.smc" gives "game.v1". A name whose only dot comes
// first, such as ".smc", stays whole, so a stem is empty only for an empty name.
std::string Stem(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

WebSession::WebSession(PageHooks hooks, std::function<std::u16string()> readView)
    : window_(std::move(hooks)), readView_(std::move(readView)) {}

bool WebSession::RomLoaded() const { return IsRomLoaded(session_.RomImage); }

void WebSession::SetTextModified() {
  session_.Run([this] { session_.TextView.TextModified = true; });
}

std::string WebSession::TextName() const { return session_.TextView.TextPath; }

// The number returned is the file's position in kept_, which Run and the numbers in chosen_ refer
// to, so entries must keep their places. The same name kept twice makes two entries.
int WebSession::KeepFile(const std::string& name, const std::string& bytes) {
  kept_.push_back({FileNameOnly(name), bytes});
  return static_cast<int>(kept_.size()) - 1;
}

// True only when another image was really loaded. PageProject::Open goes on to set up its project
// only then.
bool WebSession::OpenRom(const std::string& name, const std::string& bytes, WindowLayer& window) {
  // Read before the load, because the load number is what tells a new image from the old one left
  // in place: 3 before and 3 after means that nothing was opened.
  const std::uint64_t before = LoadNumber(session_.RomImage);
  OpenRomBytes(session_.RomImage, window, name, AsBytes(bytes));
  // A cancelled question keeps the image, and its name.
  if (!IsRomLoaded(session_.RomImage)) {
    romName_.clear();
    return false;
  }
  if (LoadNumber(session_.RomImage) == before) return false;
  romName_ = name;
  // Another image: the project it belonged to is closed.
  CloseProject();
  return true;
}

// The project, its file and its glossary go together, so that Stored never pairs one project's
// file with another's glossary. The table and the preview profile stay. As OpenRom calls this, a
// project's fields have to be set after its image is opened, not before.
void WebSession::CloseProject() {
  project_.reset();
  glossary_.reset();
  projectFile_ = {};
  glossaryBytes_.reset();
}

TextViewBytes WebSession::BytesOfView(const std::u16string& text) const {
  return ViewTextBytes(text, session_.ViewEncoding);
}

void WebSession::Run(PageCommand command, int file) {
  // A copy, since a reference into kept_ would dangle if the vector grew while the command ran. A
  // number out of range, such as -1, gives an empty file.
  const KeptFile kept =
      file >= 0 && static_cast<std::size_t>(file) < kept_.size() ? kept_[file] : KeptFile{};
  // Drops text left in the window from before, so that the check after the command finds only what
  // this command put there.
  window_.TakeText();
  // With the image "game.smc" the name offered is "game.txt"; without an image it is empty.
  window_.SetDefaultSaveName(romName_.empty() ? std::string() : Stem(romName_) + ".txt");

  session_.Run([&] { RunCommand(command, kept); });

  // Converted after the command because opening a table may have changed ViewEncoding. When the
  // window holds no text, viewText_ keeps what ShowViewIn may have put in it.
  if (const std::optional<std::string> text = window_.TakeText()) {
    viewText_ = ViewTextOfBytes(*text, session_.ViewEncoding);
  }
}

void WebSession::RunCommand(PageCommand command, const KeptFile& file) {
  // The editor is read only when a command calls this, so commands that don't need its text never
  // fetch it.
  const ReadTextView read = [this] { return ViewBytes(); };
  switch (command) {
    case PageCommand::kOpenRom:
      OpenRom(file.name, file.bytes, window_);
      return;
    case PageCommand::kOpenTable:
      OpenTable(file);
      return;
    case PageCommand::kOpenText:
      OpenTextBytes(session_.RomImage, session_.CharTable, window_, session_.TextView, read,
                    file.name, file.bytes);
      return;
    case PageCommand::kOpenDropped: {
      // A binary file the user would not have in the view opens nothing.
      const std::optional<FileKind> kind =
          SortDroppedBytes(window_, file.name, AsBytes(file.bytes));
      if (!kind) return;
      switch (*kind) {
        case FileKind::kRom:
          // Calls RunCommand and not Run: the dropped file is opened within the session_.Run
          // already under way, and Run's handling of the window's text happens once.
          RunCommand(PageCommand::kOpenRom, file);
          return;
        case FileKind::kTable:
          RunCommand(PageCommand::kOpenTable, file);
          return;
        case FileKind::kText:
          RunCommand(PageCommand::kOpenText, file);
          return;
      }
      return;
    }
    case PageCommand::kDecode:
    case PageCommand::kDecodeFilled:
      DecodeTextIntoViewCommand(
          session_.RomImage, session_.CharTable, window_, session_.TextView, read,
          command == PageCommand::kDecode ? DecodeKind::kTemplate : DecodeKind::kFilled);
      return;
    case PageCommand::kSaveText:
      SaveText(read);
      return;
    case PageCommand::kSaveRom:
      // The image goes to the user as it stands; the page writes it.
      if (!IsRomLoaded(session_.RomImage)) return;
      RomFileSavedElsewhere(session_.RomImage, window_, romName_);
      // The bytes are copied into the download, so edits made before the page collects it do not
      // alter it.
      downloads_.push_back({romName_, std::string(ImageBytes(session_.RomImage).begin(),
                                                  ImageBytes(session_.RomImage).end())});
      return;
    case PageCommand::kInsert:
      Insert();
      return;
    case PageCommand::kInsertFiles:
      InsertFiles();
      return;
    case PageCommand::kOfferLeftWork:
      OfferLeftWork();
      return;
    case PageCommand::kOpenProject:
      PageProject::Open(*this, file.name, file.bytes);
      return;
    case PageCommand::kApplyPatch:
      PageProject::ApplyPatch(*this, file.name, file.bytes);
      return;
  }
}

void WebSession::OfferLeftWork() {
  // Taken out of left_, so work is offered once; a second call finds nothing and leaves
  // leftAnswers_ empty.
  const std::vector<std::pair<RecoveryCopy, StorageState>> left = std::exchange(left_, {});
  std::vector<RecoveryCopy> offered;
  for (const auto& [copy, state] : left) {
    if (HoldsUnsavedWork(copy) || state.changedAt != 0) offered.push_back(copy);
  }
  const std::vector<LeftWorkAnswer> answers = AskAboutLeftWork(window_, offered);
  leftAnswers_.clear();
  std::size_t next = 0;
  // AskAboutLeftWork saw only the offered copies, so its answers are spread back over the full
  // list, one for each copy in left_'s order. With three copies of which the second has nothing to
  // offer, answers A and B become A, kDiscard, B. An answer that is missing counts as kLater,
  // which keeps unsaved work from being discarded unasked.
  for (const auto& [copy, state] : left) {
    // Must be the same test as in the loop above, or `next` would pair answers with the wrong
    // copies.
    const bool asked = HoldsUnsavedWork(copy) || state.changedAt != 0;
    leftAnswers_.push_back(!asked                  ? LeftWorkAnswer::kDiscard
                           : next < answers.size() ? answers[next]
                                                   : LeftWorkAnswer::kLater);
    if (asked) ++next;
  }
}

// The text's own name comes first, then the image's: with no text name and the image "game.smc"
// the download is "game.txt". When TextDataToSave gives no bytes, nothing is queued.
void WebSession::SaveText(const ReadTextView& read) {
  // Saving is a download, under the name the window's dialog would offer.
  const std::string name = !session_.TextView.TextPath.empty() ? session_.TextView.TextPath
                           : romName_.empty()                  ? std::string("unnamed")
                                                               : Stem(romName_) + ".txt";
  if (std::optional<std::string> bytes = TextDataToSave(session_.RomImage, session_.CharTable,
                                                        window_, name, session_.TextView, read)) {
    downloads_.push_back({name, std::move(*bytes)});
  }
}

void WebSession::OpenTable(const KeptFile& file) {
  // A table that fails to load leaves the name and bytes of the former one, which Stored would
  // write out.
  if (LoadTableBytes(session_.CharTable, window_, file.name, file.bytes) != 0) return;
  tableName_ = file.name;
  tableBytes_ = file.bytes;
  // Comes after the load, since the encoding is worked out from the new table.
  ShowViewIn(ViewEncodingFor(session_.CharTable));
}

void WebSession::Insert() {
  // Read once, so that the column ShowFailure works out belongs to the same bytes that were
  // inserted.
  const TextViewBytes text = ViewBytes();
  const InsertOutcome run =
      InsertViewTextCommand(session_.RomImage, session_.CharTable, session_.PtrListOffset, window_,
                            InsertedViewName(session_.TextView), text);
  if (!run.reports.empty()) ShowFailure(run.reports.front(), text);
}

void WebSession::InsertFiles() {
  std::vector<ScriptSource> scripts;
  // The choice is used up here, so it cannot leak into a later command. Numbers outside kept_ are
  // skipped without a word; the rest keep the order in which they were chosen.
  for (const int file : std::exchange(chosen_, {})) {
    if (file >= 0 && static_cast<std::size_t>(file) < kept_.size()) {
      scripts.push_back({kept_[file].name, kept_[file].bytes});
    }
  }
  const InsertOutcome run = InsertTextSources(session_.RomImage, session_.CharTable,
                                              session_.PtrListOffset, window_, scripts);
  // Only the last file's report is looked at, and the editor jumps only if that file is the one in
  // the view.
  if (!run.reports.empty()) ShowFailure(run.reports.back(), ViewBytes());
}

// Failure lines count from 1, so 0 or less means that there is no place to show. The Log gets the
// line for a failure in any file; jump_ is set only when the report is of the view's text and that
// text could be turned into bytes.
void WebSession::ShowFailure(const InsertFileReport& report, const TextViewBytes& viewBytes) {
  if (!report.failure || report.failure->line <= 0) return;
  const InsertFailure& failure = *report.failure;
  window_.AppendLog(FailureLine(report.path, failure));
  if (!ReportIsOfView(report.path, session_.TextView) || !viewBytes) return;
  // The column in the editor's characters.
  const std::u16string text = readView_();
  const std::vector<std::u16string_view> lines = SplitViewLines(text);
  std::int64_t column = failure.column;
  if (static_cast<std::size_t>(failure.line) <= lines.size()) {
    column =
        BytesOfViewLine(lines[failure.line - 1], session_.ViewEncoding).ViewColumn(failure.column);
  }
  jump_ = EditorPlace{failure.line, column};
}

void WebSession::ShowViewIn(TextEncoding encoding) {
  // The old encoding is still needed here to read the view, so ViewEncoding changes only
  // afterwards. No result means that the switch did not happen and everything stays; a result
  // without text changes the encoding and leaves the editor's text alone.
  std::optional<EncodingSwitch> shown =
      SwitchViewEncoding(readView_(), session_.ViewEncoding, encoding, window_);
  if (!shown) return;
  session_.ViewEncoding = encoding;
  if (shown->text) viewText_ = std::move(shown->text);
}

std::optional<std::u16string> WebSession::SetEncoding(TextEncoding encoding) {
  // Cleared first, so that what is returned comes from this switch and not from an earlier
  // command.
  viewText_.reset();
  session_.Run([&] { ShowViewIn(encoding); });
  return TakeViewText();
}

std::optional<std::vector<std::uint8_t>> WebSession::RomBytes() const {
  if (!IsRomLoaded(session_.RomImage)) return std::nullopt;
  const std::span<const std::uint8_t> bytes = ImageBytes(session_.RomImage);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> WebSession::Patch(PatchFormat format) {
  PatchSinceLoad patch = MakePatchSinceLoad(session_.RomImage, format);
  for (const std::string& line : patch.errorLines) window_.AppendLog(line);
  // A member of a local is not moved on return by itself; without std::move the whole patch would
  // be copied.
  return std::move(patch.bytes);
}

// A profile that cannot be read leaves the former one in use. Errors go both to the Log and to the
// caller, and may come along with a profile that did load.
std::vector<std::string> WebSession::OpenProfile(const std::string& name,
                                                 const std::string& bytes) {
  PreviewProfileRead read = ReadPreviewProfile(bytes, name);
  if (read.profile) {
    profile_ = std::move(read.profile);
    window_.AppendLog("Preview profile '" + name + "' loaded successfully!");
  }
  for (const std::string& error : read.errors) window_.AppendLog("Error: " + error);
  return read.errors;
}

// Nothing is drawn without a profile, without an index of the table, or when `line` lies in no
// block of the text.
std::optional<WebSession::StringPreview> WebSession::PreviewAt(const std::u16string& text,
                                                               std::int64_t line) {
  const EncodeIndex* index = session_.Index();
  if (!profile_ || index == nullptr) return std::nullopt;
  const std::vector<PreviewBlock> blocks =
      ScriptBlocks(TrialBytesOfViewText(text, session_.ViewEncoding));
  const PreviewBlock* block = BlockAtLine(blocks, line);
  if (block == nullptr) return std::nullopt;
  const TextPreview preview(*profile_, session_.CharTable, ImageBytes(session_.RomImage));
  return StringPreview{*block, DrawBlock(preview, *block, *index)};
}

EditorAnalysis WebSession::Analyze(const std::u16string& text) {
  EditorAnalysis analysis;
  const std::vector<std::u16string_view> lines = SplitViewLines(text);

  // Colours, as the window's view shows them.
  BlockState block = BlockState::kOutside;
  const EncodeIndex* index = session_.Index();
  // `block` lives outside the loop and goes to each line in turn, so the lines have to be taken
  // from the top for a line inside a block to be coloured as such.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    for (const ViewSpan& span : ViewLineSpans(lines[n], session_.ViewEncoding, block, index)) {
      // Span lines count from 0, unlike the failure's and the marks' lines, which count from 1.
      analysis.spans.push_back(
          {static_cast<std::int64_t>(n), span.from, span.to, static_cast<int>(span.kind)});
    }
  }

  // One trial insertion: the room meter, the failure and the marks.
  std::optional<TextPreview> preview;
  // The preview exists only with a profile; the trial gets a null pointer otherwise, and likewise
  // for a missing glossary.
  if (profile_) preview.emplace(*profile_, session_.CharTable, ImageBytes(session_.RomImage));
  ViewTrial trial = TryViewText(session_.RomImage, session_.CharTable, index,
                                session_.PtrListOffset, text, session_.ViewEncoding,
                                preview ? &*preview : nullptr, glossary_ ? &*glossary_ : nullptr);
  analysis.room = std::move(trial.room);
  if (const std::optional<TranslationProgress> progress = MeasureViewTranslation(
          session_.RomImage, session_.CharTable, index, text, session_.ViewEncoding)) {
    analysis.progress = TranslationProgressText(*progress);
  }
  if (const std::optional<PageStrings> strings = Strings()) {
    // The list is made from the trial too, so it must come before the marks and view columns are
    // moved out of it below.
    analysis.strings = strings->List(TrialBytesOfViewText(text, session_.ViewEncoding), trial);
  }
  analysis.marks = std::move(trial.marks);
  analysis.viewColumns = std::move(trial.viewColumns);
  // Refers into trial.measure, which is not moved from, so it is still whole here.
  const InsertFileReport& report = trial.measure.report;
  if (report.failure && report.failure->line > 0) {
    // A copy, so that changing its words leaves the trial's report alone.
    InsertFailure failure = *report.failure;
    // In the words of its mark, which name a character no byte can stand for.
    for (const ScriptMark& mark : analysis.marks) {
      // The mark must be an error at exactly the failure's line and column; if none is, the
      // failure keeps its own words.
      if (mark.severity == MarkSeverity::kError && mark.line == failure.line &&
          mark.column == failure.column) {
        failure.what = mark.message;
      }
    }
    const std::string name = InsertedViewName(session_.TextView);
    analysis.failure = FailureLine(name.empty() ? std::string(kTextViewName) : name, failure);
  }
  return analysis;
}

// Built afresh on each call from the present image, table and encoding. The glossary goes in as a
// pointer into glossary_, which CloseProject resets, so use the result at once rather than keeping
// it.
std::optional<PageStrings> WebSession::Strings() {
  const EncodeIndex* index = session_.Index();
  if (!IsRomLoaded(session_.RomImage) || index == nullptr) return std::nullopt;
  return PageStrings{session_.RomImage, session_.CharTable, *index, session_.ViewEncoding,
                     glossary_ ? &*glossary_ : nullptr};
}

// The first check that fails writes its line to the Log and ends the call. PageProject::WithNotes
// uses Strings() straight after a success without testing it, so the image and table checks must
// not be loosened.
std::optional<std::string> WebSession::StringsScript(const std::u16string& text) {
  if (!IsRomLoaded(session_.RomImage)) {
    window_.AppendLog(kNoRomFileLoaded);
    return std::nullopt;
  }
  if (!session_.TableLoaded()) {
    window_.AppendLog("Error: No TABLE file loaded!");
    return std::nullopt;
  }
  TextViewBytes bytes = BytesOfView(text);
  if (!bytes) {
    window_.AppendLog(TextNotSingleByteLine(bytes));
    return std::nullopt;
  }
  return std::move(*bytes);
}

void WebSession::Log(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) window_.AppendLog(line);
}

std::optional<std::u16string> WebSession::WarmUp() {
  if (!IsRomLoaded(session_.RomImage) || !TableLoaded() || !HoldsTextBank(session_.RomImage))
    return std::nullopt;
  // The decoder works in the image's buffers: a copy leaves the user's image
  // as it is.
  RomImage copy = session_.RomImage;
  // Decode Text, pre-filled, as the command runs it; its text is not needed.
  static_cast<void>(
      ViewTextOfBytes(BuildFilledScript(copy, session_.CharTable), session_.ViewEncoding));
  // Returned instead of being put in viewText_, so the editor's text is not replaced from here.
  return ViewTextOfBytes(BuildScriptTemplate(copy, session_.CharTable), session_.ViewEncoding);
}

RecoveryCopy WebSession::Stored(bool withImage) const {
  RecoveryCopy work = SnapshotOfWork(session_, readView_(), 0);
  const OriginalImage* original = OriginalOf(session_.RomImage);
  if (IsRomLoaded(session_.RomImage) && withImage) {
    // Loaded bytes that are lost cannot be kept: the image as it stands
    // then counts as loaded on the next visit. A project's image keeps the
    // bytes it was loaded from (the output's, when it was given) and its
    // original beside them when they differ.
    const std::optional<std::vector<std::uint8_t>> loaded = BytesAsLoaded(session_.RomImage);
    if (loaded) {
      work.RomFile.emplace(loaded->begin(), loaded->end());
      // Kept only when it differs from the loaded bytes, which saves a second image; ReopenProject
      // reads a missing OriginalFile as "the same as RomFile".
      if (original != nullptr && original->bytes != *loaded) {
        work.OriginalFile.emplace(original->bytes.begin(), original->bytes.end());
      }
    } else {
      const std::span<const std::uint8_t> now = ImageBytes(session_.RomImage);
      work.RomFile.emplace(now.begin(), now.end());
      // RomFile already holds the changed bytes, so the list of changes to put on top of it has to
      // go.
      work.RomChanges.reset();
    }
  }
  if (TableLoaded()) work.TableFile = tableBytes_;
  if (project_ && original != nullptr) {
    work.ProjectPath = projectFile_.name;
    work.ProjectFile = projectFile_.bytes;
    work.GlossaryFile = glossaryBytes_;
  }
  return work;
}

// Needs the image already put back and CloseProject already called. Each refusal comes before
// anything is set, so on false the image stays open with no project.
bool WebSession::ReopenProject(const RecoveryCopy& work) {
  if (!work.ProjectFile || !work.RomFile || !IsRomLoaded(session_.RomImage)) return false;
  // Read as it was when opened: its faults were told then.
  const ProjectRead read = ReadProjectText(*work.ProjectFile, work.ProjectPath);
  if (!read.project) return false;
  const Project& project = *read.project;
  // The image the project's output is named by is its image.
  if (std::filesystem::path(project.output).filename().string() != session_.RomImage.RomPath) {
    return false;
  }
  const std::string& original = work.OriginalFile ? *work.OriginalFile : *work.RomFile;
  SetOriginal(session_.RomImage, project,
              std::vector<std::uint8_t>(original.begin(), original.end()));
  project_ = project;
  projectFile_ = {work.ProjectPath, *work.ProjectFile};
  if (work.GlossaryFile) {
    std::string error;
    glossary_ = ReadGlossaryBytes(
        *work.GlossaryFile, std::filesystem::path(project.glossary).filename().string(), error);
    // A glossary that cannot be read does not stop the project: it opens without one, and the
    // bytes are not kept for the next Stored.
    if (glossary_) glossaryBytes_ = work.GlossaryFile;
  }
  return true;
}

void WebSession::Restore(const RecoveryCopy& work, const StorageState& state) {
  session_.Run([&] { RestoreWork(work, state); });
}

void WebSession::RestoreWork(const RecoveryCopy& work, const StorageState& state) {
  // The core's own loads, their Log lines left out: one line says it all.
  WebWindow quiet{PageHooks{}};
  // A page's files are the bytes it kept.
  RecoveryCopy copy = work;
  // A name without bytes has nothing to load from, so it is cleared and not passed on as a file to
  // open.
  if (!copy.RomFile) copy.RomPath.clear();
  if (!copy.TableFile) copy.TablePath.clear();
  // An image marked changed whose bytes are those loaded comes back as
  // loaded, with nothing to save.
  if (copy.RomChanges && copy.RomChanges->Changes.empty()) copy.RomChanges.reset();
  const PutBack back = PutBackWork(session_, quiet, copy);
  std::string restored;
  if (back.image) {
    romName_ = copy.RomPath;
    CloseProject();
    // Ends in its own comma because the image's name always follows. The later parts put a comma
    // before themselves only when something came earlier: "project 'a', 'b.smc' (changed), table
    // 'c.tbl'".
    if (ReopenProject(copy)) restored += "project '" + copy.ProjectPath + "', ";
    restored += "'" + copy.RomPath + "'" + (session_.RomImage.RomModified ? " (changed)" : "");
  } else if (!IsRomLoaded(session_.RomImage)) {
    // Only when no image is open at all; one that was open before and was not replaced keeps its
    // name.
    romName_.clear();
  }
  if (back.table) {
    tableName_ = copy.TablePath;
    // Relies on back.table being set only when the copy had a table's bytes, as the path was
    // cleared above without them.
    tableBytes_ = *copy.TableFile;
    restored += std::string(restored.empty() ? "" : ", ") + "table '" + copy.TablePath + "'";
  }
  // Changed or not, the text keeps the script's name: Download script
  // offers it.
  const ViewBack view = PutBackView(session_, copy);
  // The editor's text is named only when there is one to bring back.
  if (!copy.Text.empty()) {
    restored +=
        std::string(restored.empty() ? "" : ", ") + view.name + (view.changed ? " (changed)" : "");
  }
  // Nothing came back, so the Log stays silent, even when `state` would call for a warning.
  if (restored.empty()) return;
  const std::string kept = work.SavedAt != 0 ? LocalTimeText(work.SavedAt) : std::string();
  // One message at most: a known later change outranks an unsure state, and the plain "Restored"
  // line is left for when neither holds.
  if (state.changedAt != 0) {
    // Never "Restored" for work older than what the user last saw.
    window_.AppendLog(
        "Warning: This browser's storage held only an earlier state of the work, kept " +
        LocalTimeText(work.SavedAt) + "; what was changed after it (until " +
        LocalTimeText(state.changedAt) + ") could not be kept. Back as it was then: " + restored +
        ".");
    return;
  }
  if (state.unsure) {
    window_.AppendLog(
        "Warning: This browser's storage could not note whether the work changed after " +
        (kept.empty() ? std::string("it was kept") : kept) +
        ": a change made after that may be lost. Back as it was then: " + restored + ".");
    return;
  }
  // A SavedAt of 0 means that the time is not known, and the line then ends without one.
  window_.AppendLog("Restored from this browser's storage: " + restored +
                    (kept.empty() ? "" : ", as kept at " + kept) + ".");
}

}  // namespace h4
