// The module's interface to JavaScript. The page (and the Node tests) set
// `Module.h4page`, the page's side of the window layer:
//   log(bytes)                          appends one Log line
//   ask(textBytes, captionBytes, escapeCancels) -> Promise of "yes", "no" or
//                                       "cancel": the question dialog
//   alert(bytes)                        the message box
//   save(kind, name, bytes) -> Promise of { outcome: "saved" | "handed" |
//                                       "cancelled" | "failed", name }: the
//                                       browser's save of a file a question's
//                                       Yes saves (kind "image" or "script")
//   readView() -> string                the editor's text
// create one Session, and run its commands with
//   Module.ccall("h4_run", "number", ["number", "number", "number"],
//                [session.handle(), command, file], {async: true})
// which resolves once the command is done: a command waits for the answer
// to its question (the module is built with ASYNCIFY), so only one runs at
// a time and nothing else may call the module meanwhile. Bytes cross as
// Uint8Array, never as JavaScript strings, so no byte is changed on the way;
// the editor's text crosses as a JavaScript string (UTF-16) and the core
// turns it into bytes in the view's encoding.

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "app/recovery_offer.h"
#include "app/view_text.h"
#include "common/utf8.h"
#include "patch/export_patch.h"
#include "web/web_project.h"
#include "web/web_session.h"

namespace h4 {

namespace {

using emscripten::val;

// clang-format off
EM_JS(void, H4PageLog, (const char* data, int size), {
  if (Module.h4page && Module.h4page.log) Module.h4page.log(HEAPU8.slice(data, data + size));
});

EM_JS(void, H4PageAlert, (const char* data, int size), {
  if (Module.h4page && Module.h4page.alert) Module.h4page.alert(HEAPU8.slice(data, data + size));
});

// 1 Yes, 2 No, 0 cancelled.
EM_ASYNC_JS(int, H4PageAsk, (const char* text, int textSize, const char* caption, int captionSize,
                             int escapeCancels), {
  if (!Module.h4page || !Module.h4page.ask) return 0;
  const answer = await Module.h4page.ask(HEAPU8.slice(text, text + textSize),
                                         HEAPU8.slice(caption, caption + captionSize),
                                         escapeCancels !== 0);
  return answer === "yes" ? 1 : answer === "no" ? 2 : 0;
});

// The list of work left by tabs that are gone: `entries` holds each entry's
// time and files, each ended by a zero byte; the answer for each goes to
// `out` (0 Recover, 1 Discard, 2 Later).
EM_ASYNC_JS(void, H4PageAskList, (const char* text, int textSize, const char* caption,
                                  int captionSize, const char* entries, int entriesSize,
                                  int count, char* out), {
  const fields = [];
  for (let at = entries, end = entries + entriesSize; at < end;) {
    let stop = at;
    while (HEAPU8[stop] !== 0) ++stop;
    fields.push(HEAPU8.slice(at, stop));
    at = stop + 1;
  }
  const list = [];
  for (let i = 0; i + 1 < fields.length; i += 2) list.push({ when: fields[i], files: fields[i + 1] });
  const answers = Module.h4page && Module.h4page.askList
    ? await Module.h4page.askList(HEAPU8.slice(text, text + textSize),
                                  HEAPU8.slice(caption, caption + captionSize), list)
    : [];
  for (let i = 0; i < count; ++i) {
    HEAPU8[out + i] = answers[i] === "recover" ? 0 : answers[i] === "discard" ? 1 : 2;
  }
});

// The browser's save of a file a question's Yes saves: 0 saved, 1 handed
// over, 2 cancelled, 3 failed. The name it was saved as waits for
// H4PageSavedName (the module is not called while it waits).
EM_ASYNC_JS(int, H4PageSave, (int kind, const char* offered, int offeredSize, const char* bytes,
                              int size), {
  Module.h4savedName = "";
  if (!Module.h4page || !Module.h4page.save) return 2;
  let result;
  try {
    result = await Module.h4page.save(kind === 0 ? "image" : "script",
                                      new TextDecoder().decode(HEAPU8.slice(offered, offered + offeredSize)),
                                      HEAPU8.slice(bytes, bytes + size));
  } catch (error) {
    return 3;
  }
  Module.h4savedName = String((result && result.name) || "");
  const outcome = result && result.outcome;
  return outcome === "saved" ? 0 : outcome === "handed" ? 1 : outcome === "failed" ? 3 : 2;
});

// The name of the last H4PageSave, UTF-8, in a buffer the caller frees; its
// length in bytes.
EM_JS(int, H4PageSavedName, (char** out), {
  const name = new TextEncoder().encode(Module.h4savedName || "");
  const buffer = _malloc(name.length + 1);
  HEAPU8.set(name, buffer);
  HEAP32[out >> 2] = buffer;
  return name.length;
});

// The editor's text, in a buffer the caller frees; its length in units.
EM_JS(int, H4PageReadView, (char16_t** out), {
  const text = Module.h4page && Module.h4page.readView ? String(Module.h4page.readView()) : "";
  const buffer = _malloc(text.length * 2 + 2);
  for (let i = 0; i < text.length; ++i) HEAPU16[(buffer >> 1) + i] = text.charCodeAt(i);
  HEAP32[out >> 2] = buffer;
  return text.length;
});
// clang-format on

// The page's question dialog, waited for. A type of its own, so that
// asyncify-only.txt can name it and the std::function that calls it
// (*AskThroughPage*) whatever else Hooks() comes to hold.
struct AskThroughPage {
  YesNoAnswer operator()(const std::string& text, const std::string& caption,
                         EscapeAnswers escape) const {
    switch (H4PageAsk(text.data(), static_cast<int>(text.size()), caption.data(),
                      static_cast<int>(caption.size()), escape == EscapeAnswers::kCancelled)) {
      case 1:
        return YesNoAnswer::kYes;
      case 2:
        return YesNoAnswer::kNo;
      default:
        return YesNoAnswer::kCancelled;
    }
  }
};

// The page's list of left work, waited for; a type of its own for
// asyncify-only.txt, as AskThroughPage.
struct AskListThroughPage {
  std::vector<LeftWorkAnswer> operator()(const std::string& text, const std::string& caption,
                                         const std::vector<LeftWorkEntry>& entries) const {
    std::string fields;
    for (const LeftWorkEntry& entry : entries) {
      // A name never holds a zero byte.
      fields += entry.when + '\0' + entry.files + '\0';
    }
    std::string out(entries.size(), '\2');
    H4PageAskList(text.data(), static_cast<int>(text.size()), caption.data(),
                  static_cast<int>(caption.size()), fields.data(), static_cast<int>(fields.size()),
                  static_cast<int>(entries.size()), out.data());
    std::vector<LeftWorkAnswer> answers;
    for (const char answer : out) {
      answers.push_back(answer == 0   ? LeftWorkAnswer::kRecover
                        : answer == 1 ? LeftWorkAnswer::kDiscard
                                      : LeftWorkAnswer::kLater);
    }
    return answers;
  }
};

// The browser's save, waited for; a type of its own for asyncify-only.txt,
// as AskThroughPage.
struct SaveThroughPage {
  OwnSave operator()(SavedFileKind kind, const std::string& offered, std::string_view bytes) const {
    const int outcome =
        H4PageSave(kind == SavedFileKind::kImage ? 0 : 1, offered.data(),
                   static_cast<int>(offered.size()), bytes.data(), static_cast<int>(bytes.size()));
    OwnSave saved;
    char* name = nullptr;
    const int nameSize = H4PageSavedName(&name);
    saved.name.assign(name, static_cast<std::size_t>(nameSize));
    std::free(name);
    saved.outcome = outcome == 0   ? OwnSaveOutcome::kSaved
                    : outcome == 1 ? OwnSaveOutcome::kHandedOver
                    : outcome == 3 ? OwnSaveOutcome::kFailed
                                   : OwnSaveOutcome::kCancelled;
    return saved;
  }
};

PageHooks Hooks() {
  PageHooks hooks;
  hooks.appendLog = [](const std::string& line) {
    H4PageLog(line.data(), static_cast<int>(line.size()));
  };
  hooks.alert = [](const std::string& text) {
    H4PageAlert(text.data(), static_cast<int>(text.size()));
  };
  hooks.ask = AskThroughPage{};
  hooks.askList = AskListThroughPage{};
  hooks.save = SaveThroughPage{};
  return hooks;
}

std::u16string ReadView() {
  char16_t* buffer = nullptr;
  const int size = H4PageReadView(&buffer);
  std::u16string text(buffer, static_cast<std::size_t>(size));
  std::free(buffer);
  return text;
}

std::string StringFrom(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())))
      .call<void>("set", array);
  return bytes;
}

// A new Uint8Array holding a copy of the bytes (a view into the module's
// memory would not survive its growth).
template <typename Bytes>
val ToUint8Array(const Bytes& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return val::global("Uint8Array").new_(val(emscripten::typed_memory_view(bytes.size(), data)));
}

// A Log line's, a question's or a message's bytes as the UTF-8 text every
// frontend shows (LogTextUtf8), for the page's logLineText.
val LogLineUtf8(const val& bytes) { return ToUint8Array(LogTextUtf8(StringFrom(bytes))); }

// The time the Log's lines about kept work name (LocalTimeText), of a time
// in seconds.
std::string TimeText(double seconds) { return LocalTimeText(static_cast<std::int64_t>(seconds)); }

template <typename Bytes>
val OrNull(const std::optional<Bytes>& bytes) {
  return bytes ? ToUint8Array(*bytes) : val::null();
}

const char* SeverityName(MarkSeverity severity) {
  switch (severity) {
    case MarkSeverity::kError:
      return "error";
    case MarkSeverity::kWarning:
      return "warning";
  }
  return "error";
}

class PageBinding {
 public:
  PageBinding() : session_(Hooks(), ReadView) {}

  int handle() const { return static_cast<int>(reinterpret_cast<std::uintptr_t>(this)); }
  WebSession& web() { return session_; }

  // Every command runs through here: an unexpected error ends only the
  // command that met it, shown to the user, and the page goes on.
  void Run(int command, int file) {
    try {
      session_.Run(static_cast<PageCommand>(command), file);
    } catch (const std::exception& error) {
      Report(error.what());
    } catch (...) {
      Report("unknown error");
    }
  }

  int keepFile(const std::string& name, val bytes) {
    return session_.KeepFile(name, StringFrom(bytes));
  }
  void chooseFiles(val files) {
    std::vector<int> chosen;
    for (std::size_t i = 0; i < files["length"].as<std::size_t>(); ++i) {
      chosen.push_back(files[i].as<int>());
    }
    session_.ChooseFiles(std::move(chosen));
  }
  val takeViewText() {
    const std::optional<std::u16string> text = session_.TakeViewText();
    return text ? val(*text) : val::null();
  }
  val takeDownloads() {
    val list = val::array();
    for (const PageDownload& download : session_.TakeDownloads()) {
      val item = val::object();
      item.set("name", download.name);
      item.set("bytes", ToUint8Array(download.bytes));
      list.call<void>("push", item);
    }
    return list;
  }
  val takeJump() {
    const std::optional<EditorPlace> place = session_.TakeJump();
    if (!place) return val::null();
    val item = val::object();
    item.set("line", static_cast<double>(place->line));
    item.set("column", static_cast<double>(place->column));
    return item;
  }
  bool romLoaded() const { return session_.RomLoaded(); }
  bool tableLoaded() const { return session_.TableLoaded(); }
  bool romModified() const { return session_.RomModified(); }
  bool textModified() const { return session_.TextModified(); }
  void setTextModified() { session_.SetTextModified(); }
  std::string romName() const { return session_.RomName(); }
  std::string tableName() const { return session_.TableName(); }
  std::string textName() const { return session_.TextName(); }
  std::string encoding() const {
    return session_.Encoding() == TextEncoding::kUtf8 ? "utf-8" : "latin-1";
  }
  val setEncoding(const std::string& name) {
    const std::optional<std::u16string> text =
        session_.SetEncoding(name == "utf-8" ? TextEncoding::kUtf8 : TextEncoding::kLatin1);
    return text ? val(*text) : val::null();
  }
  val romBytes() const { return OrNull(session_.RomBytes()); }
  val ipsPatch() { return OrNull(session_.Patch(PatchFormat::kIps)); }
  val bpsPatch() { return OrNull(session_.Patch(PatchFormat::kBps)); }
  // The download's name, as the window's export dialog offers it.
  std::string ipsPatchName() const {
    return SuggestedPatchName(session_.RomName(), PatchFormat::kIps);
  }
  std::string bpsPatchName() const {
    return SuggestedPatchName(session_.RomName(), PatchFormat::kBps);
  }

  val analyze(const std::u16string& text) {
    const EditorAnalysis analysis = session_.Analyze(text);
    val result = val::object();
    result.set("room", ToUint8Array(analysis.room));
    result.set("progress", ToUint8Array(analysis.progress));
    result.set("failure", ToUint8Array(analysis.failure));
    std::vector<std::int32_t> spans;
    spans.reserve(analysis.spans.size() * 4);
    for (const EditorSpan& span : analysis.spans) {
      spans.insert(spans.end(),
                   {static_cast<std::int32_t>(span.line), static_cast<std::int32_t>(span.from),
                    static_cast<std::int32_t>(span.to), span.kind});
    }
    result.set("spans", val::global("Int32Array")
                            .new_(val(emscripten::typed_memory_view(spans.size(), spans.data()))));
    strings_ = analysis.strings;
    ++stringsAnalysis_;
    result.set("stringsAnalysis", stringsAnalysis_);
    val strings = val::array();
    for (const StringsListEntry& entry : strings_) {
      val item = val::object();
      item.set("number", entry.number);
      item.set("textLine", static_cast<double>(entry.textLine));
      item.set("id", entry.id);
      item.set("original", entry.original);
      item.set("translation", entry.translation);
      item.set("notes", entry.notes);
      item.set("bytes", static_cast<double>(entry.bytes));
      item.set("room", static_cast<double>(entry.room));
      item.set("status", std::string(StatusText(entry.status)));
      item.set("problem", entry.problem);
      strings.call<void>("push", item);
    }
    result.set("strings", strings);
    val marks = val::array();
    for (std::size_t i = 0; i < analysis.marks.size(); ++i) {
      const ScriptMark& mark = analysis.marks[i];
      val item = val::object();
      item.set("line", static_cast<double>(mark.line));
      // The column as the Log and the companion count it, and where the
      // editor puts it.
      item.set("column", static_cast<double>(mark.column));
      item.set("editorColumn", static_cast<double>(analysis.viewColumns[i]));
      item.set("severity", std::string(SeverityName(mark.severity)));
      item.set("message", ToUint8Array(mark.message));
      marks.call<void>("push", item);
    }
    result.set("marks", marks);
    return result;
  }

  // A preview profile's bytes; its errors (each a Uint8Array of the line's
  // bytes), none when it is in use now.
  // The positions in the strings of analysis `analysis` that the list
  // shows with the filter `text` and `statuses` (their names, StatusText;
  // all when empty), sorted by `column` (StringsColumn as a number); null
  // when a later analysis has replaced those strings.
  val shownStrings(int analysis, const std::string& text, val statuses, int column,
                   bool descending) const {
    if (analysis != stringsAnalysis_) return val::null();
    StringsFilter filter;
    filter.text = text;
    for (std::size_t i = 0; i < statuses["length"].as<std::size_t>(); ++i) {
      const std::string name = statuses[i].as<std::string>();
      for (const StringStatus status :
           {StringStatus::kNotTranslated, StringStatus::kTranslated, StringStatus::kMarkedDone,
            StringStatus::kDoesNotFit, StringStatus::kGlossary,
            StringStatus::kNothingToTranslate}) {
        if (StatusText(status) == name) filter.statuses.insert(status);
      }
    }
    std::vector<std::int32_t> shown;
    for (const std::size_t at :
         ShownStrings(strings_, filter, static_cast<StringsColumn>(column), descending)) {
      shown.push_back(static_cast<std::int32_t>(at));
    }
    return val::global("Int32Array")
        .new_(val(emscripten::typed_memory_view(shown.size(), shown.data())));
  }

  // The rows an export of the editor's `text` writes: id, original,
  // translation, bytes, room, address, notes (UTF-8); null, with the Log
  // line saying why, when there are none.
  val stringRows(const std::u16string& text) {
    const std::optional<std::string> script = session_.StringsScript(text);
    if (!script) return val::null();
    val rows = val::array();
    for (const StringRow& row : session_.Strings()->Rows(*script)) {
      val item = val::object();
      item.set("id", row.id);
      item.set("original", row.original);
      item.set("translation", row.translation);
      item.set("bytes", row.bytes);
      item.set("room", row.room);
      item.set("address", row.address);
      item.set("notes", row.notes);
      rows.call<void>("push", item);
    }
    return rows;
  }
  // The CSV or TSV file `name` of the editor's `text`'s strings, and how
  // many strings it holds: { bytes, count }; null as for stringRows, or
  // with the Log lines of why it could not be made.
  val stringTable(const std::u16string& text, const std::string& name) {
    const std::optional<std::string> script = session_.StringsScript(text);
    if (!script) return val::null();
    const PageStrings::Exported made = session_.Strings()->ExportTable(*script, name);
    session_.Log(made.log);
    if (!made.bytes) return val::null();
    val result = val::object();
    result.set("bytes", ToUint8Array(*made.bytes));
    result.set("count", static_cast<double>(made.count));
    return result;
  }
  // Once the file `name` of `count` strings is downloaded: the Log says so.
  void exportedStrings(const std::string& name, double count) {
    session_.Log(PageExportedLog(name, static_cast<std::size_t>(count)));
  }
  // The kind of strings file `name` is ("csv", "tsv" or "po"); null, with
  // the Log line saying so, for any other.
  val stringsFileFormat(const std::string& name) {
    std::vector<std::string> log;
    const std::optional<ExchangeFormat> format = PageStringsFormat(name, log);
    session_.Log(log);
    if (!format) return val::null();
    switch (*format) {
      case ExchangeFormat::kCsv:
        return val("csv");
      case ExchangeFormat::kTsv:
        return val("tsv");
      case ExchangeFormat::kPo:
        return val("po");
    }
    return val::null();
  }
  // The PO file `name` did not read: `reason` is the PO reader's.
  void poNotRead(const std::string& name, const std::string& reason) {
    session_.Log(PagePoNotReadLog(name, reason));
  }
  // The editor's `text` with the strings of the CSV or TSV file `bytes`
  // (the file `name`) filled in, or of `rows` (objects as stringRows gives,
  // with `where`, their place in the file, and `fuzzy`; the notes left as
  // they are); null when it stays as it is. The Log says what was taken.
  val importTable(const std::u16string& text, const std::string& name, val bytes) {
    const std::optional<std::string> script = session_.StringsScript(text);
    if (!script) return val::null();
    return Imported(*script, session_.Strings()->ImportTable(*script, name, StringFrom(bytes)));
  }
  val importRows(const std::u16string& text, const std::string& name, val rows) {
    const std::optional<std::string> script = session_.StringsScript(text);
    if (!script) return val::null();
    std::vector<StringRow> given;
    for (std::size_t i = 0; i < rows["length"].as<std::size_t>(); ++i) {
      const val row = rows[i];
      StringRow item;
      item.id = row["id"].as<std::string>();
      item.original = row["original"].as<std::string>();
      item.translation = row["translation"].as<std::string>();
      item.hasNotes = false;
      item.fuzzy = row["fuzzy"].as<bool>();
      item.where = static_cast<std::int64_t>(row["where"].as<double>());
      given.push_back(std::move(item));
    }
    return Imported(*script, session_.Strings()->Import(*script, name, given));
  }
  // The image as it stands compared with the image or patch `bytes` (the
  // file `name`): the changes as text, null when there is nothing to show;
  // the Log says how many strings differ.
  val compareWith(const std::string& name, val bytes) {
    const std::optional<PageStrings> strings = session_.Strings();
    if (!strings) {
      static_cast<void>(session_.StringsScript(u""));
      return val::null();
    }
    std::vector<std::string> log;
    const std::optional<std::string> text =
        ComparePageImage(strings->rom, strings->table, name, StringFrom(bytes), log);
    session_.Log(log);
    return text ? val(*text) : val::null();
  }

  val openProfile(const std::string& name, val bytes) {
    val errors = val::array();
    for (const std::string& error : session_.OpenProfile(name, StringFrom(bytes))) {
      errors.call<void>("push", ToUint8Array(error));
    }
    return errors;
  }
  bool hasProfile() const { return session_.Profile().has_value(); }

  // The string under `line` as the game draws it: its label, the profile's
  // colours (0xRRGGBB), each page's pixel values (0 to 3, row by row) with
  // its size and, for each cell, the place of its character (line, column
  // in bytes; 0, 0 for a blank cell), and the warnings with their places
  // and cells; null without a profile, a table or a block there.
  val previewAt(const std::u16string& text, int line) {
    const std::optional<WebSession::StringPreview> found = session_.PreviewAt(text, line);
    if (!found) return val::null();
    const PreviewProfile& profile = *session_.Profile();
    val result = val::object();
    result.set("label", ToUint8Array(found->block.label));
    val colours = val::array();
    for (std::uint32_t rgb : profile.colours) colours.call<void>("push", static_cast<double>(rgb));
    result.set("colours", colours);
    val pages = val::array();
    for (const PreviewPage& page : found->drawing.pages) {
      val item = val::object();
      item.set("width", page.width);
      item.set("height", page.height);
      item.set(
          "pixels",
          val::global("Uint8Array")
              .new_(val(emscripten::typed_memory_view(page.pixels.size(), page.pixels.data()))));
      std::vector<std::int32_t> cells;
      cells.reserve(page.cells.size() * 2);
      for (const ScriptPlace& cell : page.cells) {
        cells.push_back(static_cast<std::int32_t>(cell.line));
        cells.push_back(static_cast<std::int32_t>(cell.column));
      }
      item.set("cells", val::global("Int32Array")
                            .new_(val(emscripten::typed_memory_view(cells.size(), cells.data()))));
      item.set("startLine", static_cast<double>(page.start.line));
      item.set("startColumn", static_cast<double>(page.start.column));
      pages.call<void>("push", item);
    }
    result.set("pages", pages);
    val warnings = val::array();
    for (const FitWarning& warning : found->drawing.warnings) {
      val item = val::object();
      item.set("line", static_cast<double>(warning.place.line));
      item.set("column", static_cast<double>(warning.place.column));
      item.set("page", warning.page);
      item.set("cellColumn", warning.cellColumn);
      item.set("cellLine", warning.cellLine);
      item.set("message", ToUint8Array(warning.what));
      warnings.call<void>("push", item);
    }
    result.set("warnings", warnings);
    return result;
  }

  val warmUp() {
    const std::optional<std::u16string> script = session_.WarmUp();
    return script ? val(*script) : val::null();
  }

  // The work that tabs which are gone left, newest first, each as the
  // storage keeps it (savedAt in seconds), for the next offerLeftWork
  // command.
  void setLeftWork(val list) {
    std::vector<std::pair<RecoveryCopy, StorageState>> left;
    for (std::size_t i = 0; i < list["length"].as<std::size_t>(); ++i) {
      const val item = list[i];
      left.emplace_back(CopyOfRecord(item, item["savedAt"]), StateOfRecord(item));
    }
    session_.SetLeftWork(std::move(left));
  }
  // What the user answered for each, in order: "recover", "discard" or
  // "later".
  val takeLeftWorkAnswers() {
    val answers = val::array();
    for (const LeftWorkAnswer answer : session_.TakeLeftWorkAnswers()) {
      answers.call<void>("push", std::string(answer == LeftWorkAnswer::kRecover   ? "recover"
                                             : answer == LeftWorkAnswer::kDiscard ? "discard"
                                                                                  : "later"));
    }
    return answers;
  }

  // The work to keep as the storage's record holds it: the files' names
  // and bytes (the image as loaded and as it stands; none without
  // `withImage`), the marks and the encoding; the page adds the editor's
  // text.
  val stored(bool withImage) const {
    const RecoveryCopy work = session_.Stored(withImage);
    val item = val::object();
    item.set("romName", work.RomPath);
    item.set("romLoaded", ToUint8Array(work.RomFile.value_or(std::string())));
    const std::optional<std::vector<std::uint8_t>> current =
        withImage ? session_.RomBytes() : std::nullopt;
    item.set("romCurrent", ToUint8Array(current.value_or(std::vector<std::uint8_t>())));
    item.set("romModified", !work.RomPath.empty() && session_.RomModified());
    item.set("tableName", work.TablePath);
    item.set("tableBytes", ToUint8Array(work.TableFile.value_or(std::string())));
    item.set("textName", work.TextPath);
    item.set("textModified", work.TextModified);
    // An open project's file, its glossary and the original, where the
    // image was loaded from the output (with the image's bytes).
    item.set("projectName", work.ProjectPath);
    item.set("projectBytes", ToUint8Array(work.ProjectFile.value_or(std::string())));
    if (work.GlossaryFile) item.set("glossaryBytes", ToUint8Array(*work.GlossaryFile));
    if (work.OriginalFile) item.set("romOriginal", ToUint8Array(*work.OriginalFile));
    item.set("encoding", std::string(work.Encoding == TextEncoding::kUtf8 ? "utf-8" : "latin-1"));
    return item;
  }
  // Puts back the storage's record `item` (as stored() gave it, with the
  // editor's text, viewText, and how the storage kept it: keptAt and
  // changedAt in seconds, unsure).
  void restore(val item) {
    session_.Restore(CopyOfRecord(item, item["keptAt"]), StateOfRecord(item));
  }

 private:
  // What an import left: its Log lines in the Log; the new text, null when
  // the script stays as it was.
  val Imported(const std::string& script, const PageStrings::Imported& imported) {
    session_.Log(imported.log);
    if (imported.script == script) return val::null();
    return val(ViewTextOfBytes(imported.script, session_.Encoding()));
  }

  // How the storage kept the record `item`.
  static StorageState StateOfRecord(const val& item) {
    StorageState state;
    if (item["changedAt"].isNumber()) {
      state.changedAt = static_cast<std::int64_t>(item["changedAt"].as<double>());
    }
    state.unsure = item["unsure"].isTrue();
    return state;
  }

  // The storage's record `item` as the recovery copy it stands for, kept at
  // `seconds` (0 when undefined), with the bytes of its image (as loaded,
  // and its unsaved changes while it had some) and of its table.
  static RecoveryCopy CopyOfRecord(const val& item, const val& seconds) {
    RecoveryCopy copy;
    if (!seconds.isUndefined()) copy.SavedAt = static_cast<std::int64_t>(seconds.as<double>());
    copy.RomPath = item["romName"].as<std::string>();
    copy.TablePath = item["tableName"].as<std::string>();
    copy.TextPath = item["textName"].as<std::string>();
    copy.TextModified = item["textModified"].isTrue();
    if (item["encoding"].isString()) {
      copy.Encoding = item["encoding"].as<std::string>() == "utf-8" ? TextEncoding::kUtf8
                                                                    : TextEncoding::kLatin1;
    }
    if (item["viewText"].isString()) copy.Text = item["viewText"].as<std::u16string>();
    if (!copy.RomPath.empty() && item["romLoaded"].instanceof (val::global("Uint8Array"))) {
      copy.RomFile = StringFrom(item["romLoaded"]);
      const std::string current = StringFrom(item["romCurrent"]);
      if (item["romModified"].isTrue()) {
        // Unsaved, whatever its bytes: the image was marked changed.
        copy.RomChanges = ImageChanges{copy.RomFile->size(), {}};
        if (current.size() == copy.RomFile->size()) {
          const auto bytes = [](const std::string& text) {
            return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
          };
          copy.RomChanges = ChangesBetween(bytes(*copy.RomFile), bytes(current));
        }
      }
    }
    if (!copy.TablePath.empty() && item["tableBytes"].instanceof (val::global("Uint8Array"))) {
      copy.TableFile = StringFrom(item["tableBytes"]);
    }
    const val bytes = val::global("Uint8Array");
    if (copy.RomFile && item["projectName"].isString() && item["projectBytes"].instanceof (bytes)) {
      copy.ProjectPath = item["projectName"].as<std::string>();
      if (!copy.ProjectPath.empty()) {
        copy.ProjectFile = StringFrom(item["projectBytes"]);
        if (item["glossaryBytes"].instanceof (bytes)) {
          copy.GlossaryFile = StringFrom(item["glossaryBytes"]);
        }
        if (item["romOriginal"].instanceof (bytes))
          copy.OriginalFile = StringFrom(item["romOriginal"]);
      }
    }
    return copy;
  }

  void Report(const std::string& what) {
    const std::string text = "Error: " + what;
    H4PageAlert(text.data(), static_cast<int>(text.size()));
  }

  WebSession session_;
  // The strings of the last analysis, and how many analyses there were.
  std::vector<StringsListEntry> strings_;
  int stringsAnalysis_ = 0;
};

}  // namespace

}  // namespace h4

h4::WebSession& h4::WebSessionOf(int handle) {
  return reinterpret_cast<h4::PageBinding*>(static_cast<std::uintptr_t>(handle))->web();
}

extern "C" EMSCRIPTEN_KEEPALIVE int h4_run(int session, int command, int file) {
  reinterpret_cast<h4::PageBinding*>(static_cast<std::uintptr_t>(session))->Run(command, file);
  return 0;
}

namespace h4 {

EMSCRIPTEN_BINDINGS(h4text) {
  emscripten::class_<PageBinding>("Session")
      .constructor<>()
      .function("handle", &PageBinding::handle)
      .function("keepFile", &PageBinding::keepFile)
      .function("chooseFiles", &PageBinding::chooseFiles)
      .function("takeViewText", &PageBinding::takeViewText)
      .function("takeDownloads", &PageBinding::takeDownloads)
      .function("takeJump", &PageBinding::takeJump)
      .function("romLoaded", &PageBinding::romLoaded)
      .function("tableLoaded", &PageBinding::tableLoaded)
      .function("romModified", &PageBinding::romModified)
      .function("textModified", &PageBinding::textModified)
      .function("setTextModified", &PageBinding::setTextModified)
      .function("romName", &PageBinding::romName)
      .function("tableName", &PageBinding::tableName)
      .function("textName", &PageBinding::textName)
      .function("encoding", &PageBinding::encoding)
      .function("setEncoding", &PageBinding::setEncoding)
      .function("romBytes", &PageBinding::romBytes)
      .function("ipsPatch", &PageBinding::ipsPatch)
      .function("ipsPatchName", &PageBinding::ipsPatchName)
      .function("bpsPatchName", &PageBinding::bpsPatchName)
      .function("bpsPatch", &PageBinding::bpsPatch)
      .function("analyze", &PageBinding::analyze)
      .function("warmUp", &PageBinding::warmUp)
      .function("shownStrings", &PageBinding::shownStrings)
      .function("stringRows", &PageBinding::stringRows)
      .function("stringTable", &PageBinding::stringTable)
      .function("exportedStrings", &PageBinding::exportedStrings)
      .function("stringsFileFormat", &PageBinding::stringsFileFormat)
      .function("poNotRead", &PageBinding::poNotRead)
      .function("importTable", &PageBinding::importTable)
      .function("importRows", &PageBinding::importRows)
      .function("compareWith", &PageBinding::compareWith)
      .function("openProfile", &PageBinding::openProfile)
      .function("hasProfile", &PageBinding::hasProfile)
      .function("previewAt", &PageBinding::previewAt)
      .function("stored", &PageBinding::stored)
      .function("restore", &PageBinding::restore)
      .function("setLeftWork", &PageBinding::setLeftWork)
      .function("takeLeftWorkAnswers", &PageBinding::takeLeftWorkAnswers);
  emscripten::function("logLineUtf8", &LogLineUtf8);
  emscripten::function("localTimeText", &TimeText);
}

}  // namespace h4
