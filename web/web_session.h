#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/project_file.h"
#include "app/recovery_format.h"
#include "app/script_marks.h"
#include "app/session.h"
#include "app/text_view.h"
#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "patch/export_patch.h"
#include "preview/preview_profile.h"
#include "preview/script_preview.h"
#include "preview/text_preview.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "translation/glossary.h"
#include "web/web_strings.h"
#include "web/web_window.h"

namespace h4 {

// The window's commands as the page's controls run them.
enum class PageCommand {
  kOpenRom,        // Open ROM file, with a picked file
  kOpenTable,      // Open TABLE file, with a picked file
  kOpenText,       // Open TEXT file, with a picked file
  kOpenDropped,    // a dropped file, opened as the window opens it
  kDecode,         // Decode Text
  kDecodeFilled,   // Decode Text, pre-filled
  kSaveText,       // Save TEXT DATA to a file: a download
  kSaveRom,        // the image written back to its file: a download
  kInsert,         // Insert the view's text
  kInsertFiles,    // Insert TEXT data to ROM, with the files ChooseFiles named
  kOfferLeftWork,  // asks about the work SetLeftWork named (AskAboutLeftWork)
  kOpenProject,    // a project file, with the files ChooseFiles named (PageProject)
  kApplyPatch,     // Apply patch, with a picked IPS or BPS file
};

// A file the page hands to the user.
struct PageDownload {
  std::string name;
  std::string bytes;
};

// A place in the editor: line and column from 1, the column counted in the
// editor's characters (UTF-16 units).
struct EditorPlace {
  std::int64_t line = 0;
  std::int64_t column = 0;
};

// A stretch of one editor line and what it is (SpanKind as a number), in
// the editor's characters; `line` from 0.
struct EditorSpan {
  std::int64_t line = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
  int kind = 0;
};

// What the page shows beside the editor for its text: from one trial
// insertion, the room meter's text and where the text would fail; from the
// core's reading of each line, the colours and the error marks.
struct EditorAnalysis {
  std::string room;
  // "Translated: N of M strings" (MeasureLoadedTranslation); empty without
  // an image or a table.
  std::string progress;
  // "(text view):LINE:COLUMN: error: ..." (the file's name when the view
  // holds one); empty when the text would get through.
  std::string failure;
  std::vector<EditorSpan> spans;
  // Columns in bytes, as the Log and the companion count them; for each
  // mark its column in the editor's characters, where the editor puts it.
  std::vector<ScriptMark> marks;
  std::vector<std::int64_t> viewColumns;
  // The strings list of the text (PageStrings::List); empty without an
  // image or a table.
  std::vector<StringsListEntry> strings;
};

// How the browser's storage kept a piece of work (a RecoveryCopy, kept at
// its SavedAt; 0 when not known): when the storage could not keep every
// change, the time of a later change that was lost (the same second maybe;
// 0 when the work is the latest); and whether the storage could not note the
// changes made after it was kept (its dirty mark failed), so that whether
// there were any is not known.
struct StorageState {
  std::int64_t changedAt = 0;
  bool unsure = false;
};

// The program's state behind the page, and its commands as the page runs
// them: each the window's own (app/ and the layers below), through the
// page's window layer.
class WebSession {
 public:
  // `readView` gives the editor's text as it stands.
  WebSession(PageHooks hooks, std::function<std::u16string()> readView);

  // Keeps a picked (or dropped) file's bytes, under the name the user knows
  // it by; its number for Run. The commands take the bytes from here.
  int KeepFile(const std::string& name, const std::string& bytes);

  // The kept files (KeepFile's numbers) that the next kInsertFiles inserts,
  // in order.
  void ChooseFiles(std::vector<int> files) { chosen_ = std::move(files); }

  // The work that tabs which are gone left in the browser's storage, newest
  // first, each with how the storage kept it, for the next kOfferLeftWork;
  // what became of each once it has run: work that holds nothing unsaved
  // (HoldsUnsavedWork, and no later change lost) is discarded without a
  // word, the rest asked about (AskAboutLeftWork).
  void SetLeftWork(std::vector<std::pair<RecoveryCopy, StorageState>> left) {
    left_ = std::move(left);
  }
  std::vector<LeftWorkAnswer> TakeLeftWorkAnswers() { return std::exchange(leftAnswers_, {}); }

  // Runs `command`, with the kept file `file` for those that take one. It
  // returns once the command is done, questions answered.
  void Run(PageCommand command, int file);

  // What the last Run left for the page: the editor's new text (nullopt
  // when it stays), the files to hand to the user, and where the cursor
  // goes after a failed insertion.
  std::optional<std::u16string> TakeViewText() { return std::exchange(viewText_, std::nullopt); }
  std::vector<PageDownload> TakeDownloads() { return std::exchange(downloads_, {}); }
  std::optional<EditorPlace> TakeJump() { return std::exchange(jump_, std::nullopt); }

  // The working set the commands run on: the image, the table and its
  // index, the pointer list, the view's file, mark and encoding.
  const Session& TheSession() const { return session_; }
  bool RomLoaded() const;
  bool TableLoaded() const { return session_.TableLoaded(); }
  bool RomModified() const { return session_.RomImage.RomModified; }
  bool TextModified() const { return session_.TextView.TextModified; }
  // The user has edited the editor's text.
  void SetTextModified();
  const std::string& RomName() const { return romName_; }
  const std::string& TableName() const { return tableName_; }
  std::string TextName() const;
  TextEncoding Encoding() const { return session_.ViewEncoding; }
  // Switches the view's encoding, as the window's Text encoding menu does;
  // the editor's text in the new encoding, nullopt when it stays as it is
  // (it cannot be written in the old one).
  std::optional<std::u16string> SetEncoding(TextEncoding encoding);

  // The image as it stands; nullopt without an image.
  std::optional<std::vector<std::uint8_t>> RomBytes() const;
  // The patch Export IPS/BPS patch would write (MakePatchSinceLoad); nullopt
  // after the core's lines saying why there is none went to the Log.
  std::optional<std::vector<std::uint8_t>> Patch(PatchFormat format);

  // The room meter, failure, colours and marks of the editor's `text`
  // (with a preview profile, what does not fit the game's box among the
  // warnings).
  EditorAnalysis Analyze(const std::u16string& text);

  // The preview profile `bytes` (the file `name`) from now on; its errors,
  // each named by its line, when it does not read (the profile in use
  // stays).
  std::vector<std::string> OpenProfile(const std::string& name, const std::string& bytes);
  const std::optional<PreviewProfile>& Profile() const { return profile_; }
  // The string of the editor's `text` whose block holds `line` (from 1),
  // as the game draws it, with its block; nullopt without a profile, a
  // table or such a block.
  struct StringPreview {
    PreviewBlock block;
    PreviewDrawing drawing;
  };
  std::optional<StringPreview> PreviewAt(const std::u16string& text, std::int64_t line);

  // The strings of the editor's text, for the strings list, export, import
  // and comparison; nullopt without an image or a table.
  std::optional<PageStrings> Strings();
  // The script the page's strings commands read: the editor's `text` as
  // bytes, nullopt (and the Log line saying why) when it cannot be.
  std::optional<std::string> StringsScript(const std::u16string& text);
  // Lines for the Log, as the commands write them.
  void Log(const std::vector<std::string>& lines);

  // Runs what Decode Text (both kinds) runs, on a copy of the image, and
  // keeps and says nothing: the page calls it while idle once an image and a
  // table are loaded, so that the engine compiles that code then and not in
  // the user's first command. The decoded script as Decode Text would show
  // it, which the page then analyzes (Analyze) and shows in an editor of its
  // own off the screen; nullopt when there is nothing to decode.
  std::optional<std::u16string> WarmUp();

  // The work to keep, as the window's recovery copy holds it
  // (SnapshotOfWork) with the bytes of the picked image and table (RomFile,
  // TableFile), SavedAt 0; and the work kept on an earlier visit put back as
  // the window puts back a copy (PutBackWork), its loads' lines left out and
  // one Log line that says what came back (the editor's text is the page's
  // to put back). Without `withImage` the image's bytes are left out (a
  // change of the text alone need not copy them).
  RecoveryCopy Stored(bool withImage = true) const;
  void Restore(const RecoveryCopy& work, const StorageState& state = {});

 private:
  // A file KeepFile kept.
  struct KeptFile {
    std::string name;
    std::string bytes;
  };
  void RunCommand(PageCommand command, const KeptFile& file);
  void RestoreWork(const RecoveryCopy& work, const StorageState& state);
  // The image's bytes opened as Open ROM file opens a file, named as the
  // user picked it; whether they were (not after a cancelled question or a
  // failed load).
  bool OpenRom(const std::string& name, const std::string& bytes, WindowLayer& window);
  // Save TEXT DATA to a file, as a download.
  void SaveText(const ReadTextView& read);
  // kOfferLeftWork: see SetLeftWork.
  void OfferLeftWork();
  void OpenTable(const KeptFile& file);
  void Insert();
  void InsertFiles();
  // After an insertion: where its failure is, in the Log as editors read it,
  // and the cursor there when the failing file is the one the view holds.
  void ShowFailure(const InsertFileReport& report, const TextViewBytes& viewBytes);
  // The view's encoding becomes `encoding`; the editor's text follows.
  void ShowViewIn(TextEncoding encoding);
  TextViewBytes ViewBytes() const { return BytesOfView(readView_()); }
  TextViewBytes BytesOfView(const std::u16string& text) const;

  WebWindow window_;
  std::function<std::u16string()> readView_;
  Session session_;
  std::optional<PreviewProfile> profile_;
  std::string romName_;
  std::string tableName_;
  std::string tableBytes_;
  std::vector<KeptFile> kept_;
  std::vector<int> chosen_;
  std::vector<std::pair<RecoveryCopy, StorageState>> left_;
  std::vector<LeftWorkAnswer> leftAnswers_;
  std::optional<std::u16string> viewText_;
  std::vector<PageDownload> downloads_;
  std::optional<EditorPlace> jump_;
  // The open translation project and its glossary (PageProject); the image's
  // original is then the project's base.
  friend class PageProject;
  std::optional<Project> project_;
  std::optional<std::vector<GlossaryTerm>> glossary_;
  // The project's file and its glossary's, as given: the stored work keeps
  // them, so that a reload opens the project again.
  KeptFile projectFile_;
  std::optional<std::string> glossaryBytes_;
  // Closes the open project: another image is no longer its.
  void CloseProject();
  // The project of the stored `work` opened again over its image, which
  // RestoreWork has put back; whether it was.
  bool ReopenProject(const RecoveryCopy& work);
};

}  // namespace h4
