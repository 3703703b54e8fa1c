#include "web/web_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>
#include <utility>

#include "app/dropped_file.h"
#include "app/save_text_data.h"
#include "app/view_commands.h"
#include "app/view_text.h"
#include "common/atomic_file.h"
#include "common/unique_file.h"
#include "insert/insert_command.h"
#include "insert/insert_failure.h"
#include "insert/room_meter.h"
#include "insert/script_spans.h"
#include "patch/export_patch.h"
#include "rom/rom_commands.h"

namespace h4 {

namespace {

// "YYYY-MM-DD HH:MM:SS" in the local time zone, as the recovery question
// gives times.
std::string LocalTimeText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64] = "an unknown time";
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The whole content of the file at `path`; nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  return bytes;
}

// Which file lies at `path` now (a save puts a new one there); 0 for none.
unsigned long long FileIdentity(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return 0;
  return static_cast<unsigned long long>(status.st_ino);
}

std::string Stem(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One editor line's bytes as the insertion reads them, and for each byte the
// editor character it belongs to (as the window's colouring reads a line).
// One byte per character: a character above 0xFF stands as 0x7F, a byte no
// table encodes. UTF-8: each character's bytes; U+DC80 to U+DCFF is the
// byte that was not valid UTF-8.
struct LineBytes {
  std::string bytes;
  std::vector<std::int64_t> characterOf;
  std::int64_t characters = 0;

  std::int64_t CharacterAt(std::size_t byte) const {
    return byte < characterOf.size() ? characterOf[byte] : characters;
  }
};

LineBytes BytesOfLine(std::u16string_view line, TextEncoding encoding) {
  LineBytes result;
  result.characters = static_cast<std::int64_t>(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto first = static_cast<std::int64_t>(i);
    const char16_t code = line[i];
    std::optional<std::string> bytes;
    if (encoding == TextEncoding::kLatin1 && code > 0xFF) {
      bytes = std::string(1, '\x7F');
    } else if (code >= 0xD800 && code <= 0xDBFF && i + 1 < line.size()) {
      bytes = BytesOfViewText(line.substr(i, 2), encoding);
      ++i;
    } else {
      bytes = BytesOfViewText(line.substr(i, 1), encoding);
    }
    if (!bytes) bytes = std::string(1, '\x7F');
    for (const char b : *bytes) {
      result.bytes.push_back(b);
      result.characterOf.push_back(first);
    }
  }
  return result;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find(u'\n', from);
    std::u16string_view line =
        text.substr(from, end == std::u16string_view::npos ? end : end - from);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::u16string_view::npos) break;
    from = end + 1;
  }
  return lines;
}

// What is wrong with the editor character `c` where the insertion met the
// byte standing for it, when it is above 0xFF in one byte per character: no
// byte at all. nullopt for any other character.
std::optional<std::string> NotASingleByte(char16_t c, TextEncoding encoding) {
  if (encoding != TextEncoding::kLatin1 || c <= 0xFF) return std::nullopt;
  char code[8];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
  const std::optional<std::string> utf8 =
      BytesOfViewText(std::u16string(1, c), TextEncoding::kUtf8);
  return "the character '" + utf8.value_or("?") + "' (U+" + code + ") is not a single byte";
}

}  // namespace

WebSession::WebSession(PageHooks hooks, std::function<std::u16string()> readView)
    : window_(std::move(hooks)), readView_(std::move(readView)) {}

bool WebSession::RomLoaded() const { return IsRomLoaded(rom_); }

std::string WebSession::TextName() const {
  return view_.TextPath.empty() ? std::string() : window_.DisplayName(view_.TextPath);
}

int WebSession::KeepFile(const std::string& name, const std::string& bytes) {
  const std::string path = window_.NewFilePath(name);
  if (!ReplaceFileContent(path, AsBytes(bytes)).Ok()) {
    window_.AppendLog("Error: the page could not keep the file '" + name + "' in memory.");
    return -1;
  }
  kept_.push_back(path);
  return static_cast<int>(kept_.size()) - 1;
}

TextViewBytes WebSession::BytesOfView(const std::u16string& text) const {
  return BytesOfViewText(text, encoding_);
}

void WebSession::IndexTable() {
  if (table_.TablePath.empty()) {
    index_.reset();
  } else {
    index_.emplace(table_);
  }
}

void WebSession::Run(PageCommand command, int file) {
  const std::string path =
      file >= 0 && static_cast<std::size_t>(file) < kept_.size() ? kept_[file] : std::string();
  const std::string romPath = rom_.RomPath;
  const unsigned long long romFile = FileIdentity(romPath);
  const std::string textPath = view_.TextPath;
  window_.TakeText();
  window_.TakeSavedFiles();
  window_.SetDefaultSaveName(romName_.empty() ? std::string() : Stem(romName_) + ".txt");

  RunCommand(command, path);

  if (const std::optional<std::string> text = window_.TakeText()) {
    viewText_ = ViewTextOfBytes(*text, encoding_);
    // Text that came from no file (Decode Text) belongs to no file.
    if (view_.TextPath == textPath) view_.TextPath.clear();
  }
  // Saving is a download: each file the command wrote goes to the user.
  for (const std::string& saved : window_.TakeSavedFiles()) {
    if (std::optional<std::string> bytes = ReadFile(saved)) {
      downloads_.push_back({window_.DisplayName(saved), std::move(*bytes)});
    }
  }
  if (romFile != 0 && FileIdentity(romPath) != romFile) {
    if (std::optional<std::string> bytes = ReadFile(romPath)) {
      downloads_.push_back({window_.DisplayName(romPath), std::move(*bytes)});
    }
  }
}

void WebSession::RunCommand(PageCommand command, const std::string& path) {
  const ReadTextView read = [this] { return ViewBytes(); };
  switch (command) {
    case PageCommand::kOpenRom:
      OpenRomFile(rom_, window_, path);
      if (!IsRomLoaded(rom_)) {
        romName_.clear();
      } else if (rom_.RomPath == path) {
        romName_ = window_.DisplayName(path);
      }
      return;
    case PageCommand::kOpenTable:
      OpenTable(path);
      return;
    case PageCommand::kOpenText:
      OpenTextFile(rom_, window_, StartDir_, view_, read, path);
      return;
    case PageCommand::kOpenDropped:
      switch (KindOfDroppedFileName(window_.DisplayName(path))) {
        case DroppedFileKind::kRom:
          RunCommand(PageCommand::kOpenRom, path);
          return;
        case DroppedFileKind::kTable:
          RunCommand(PageCommand::kOpenTable, path);
          return;
        case DroppedFileKind::kText:
          RunCommand(PageCommand::kOpenText, path);
          return;
      }
      return;
    case PageCommand::kDecode:
    case PageCommand::kDecodeFilled:
      DecodeTextIntoViewCommand(
          rom_, table_, window_, StartDir_, view_, read,
          command == PageCommand::kDecode ? DecodeKind::kTemplate : DecodeKind::kFilled);
      return;
    case PageCommand::kSaveText:
      SaveText(read);
      return;
    case PageCommand::kSaveRom:
      if (IsRomLoaded(rom_)) static_cast<void>(WriteRomFile(rom_, window_, rom_.RomPath));
      return;
    case PageCommand::kInsert:
      Insert();
      return;
    case PageCommand::kInsertFiles:
      InsertFiles();
      return;
  }
}

void WebSession::SaveText(const ReadTextView& read) {
  // Saving is a download: the file goes to a new place under the name the
  // window's dialog would offer, and from there to the user.
  const std::string name = !view_.TextPath.empty() ? window_.DisplayName(view_.TextPath)
                           : romName_.empty()      ? std::string("unnamed")
                                                   : Stem(romName_) + ".txt";
  const std::string path = window_.NewFilePath(name);
  if (SaveTextData(rom_, window_, path, view_, read) != 0) return;
  if (std::optional<std::string> bytes = ReadFile(path)) {
    downloads_.push_back({window_.DisplayName(path), std::move(*bytes)});
  }
}

void WebSession::OpenTable(const std::string& path) {
  if (LoadTableFileFrom(table_, window_, path) != 0) return;
  tableName_ = window_.DisplayName(path);
  tableBytes_ = ReadFile(path).value_or(std::string());
  IndexTable();
  ShowViewIn(ViewEncodingFor(table_));
}

void WebSession::Insert() {
  const TextViewBytes text = ViewBytes();
  InsertFileReport report;
  static_cast<void>(InsertViewTextCommand(rom_, table_, PtrListOffset_, window_, StartDir_,
                                          view_.TextPath, text, report));
  ShowFailure(report, text);
}

void WebSession::InsertFiles() {
  std::vector<std::string> paths;
  for (const int file : std::exchange(chosen_, {})) {
    if (file >= 0 && static_cast<std::size_t>(file) < kept_.size()) paths.push_back(kept_[file]);
  }
  std::vector<InsertFileReport> reports;
  static_cast<void>(
      InsertTextFiles(rom_, table_, PtrListOffset_, window_, StartDir_, paths, reports));
  if (!reports.empty()) ShowFailure(reports.back(), ViewBytes());
}

void WebSession::ShowFailure(const InsertFileReport& report, const TextViewBytes& viewBytes) {
  if (!report.failure || report.failure->line <= 0) return;
  const InsertFailure& failure = *report.failure;
  // The view's own text, or the file the view holds.
  const bool inView =
      report.path == kTextViewName || (!view_.TextPath.empty() && report.path == view_.TextPath);
  window_.AppendLog(FailureLine(report.path, failure));
  if (!inView || !viewBytes) return;
  // The column in the editor's characters.
  const std::vector<std::u16string_view> lines = SplitLines(readView_());
  std::int64_t column = failure.column;
  if (static_cast<std::size_t>(failure.line) <= lines.size()) {
    const LineBytes line = BytesOfLine(lines[failure.line - 1], encoding_);
    column =
        line.CharacterAt(static_cast<std::size_t>(std::max<std::int64_t>(failure.column - 1, 0))) +
        1;
  }
  jump_ = EditorPlace{failure.line, column};
}

void WebSession::ShowViewIn(TextEncoding encoding) {
  if (encoding == encoding_) return;
  const TextViewBytes bytes = ViewBytes();
  encoding_ = encoding;
  if (bytes && !bytes->empty()) viewText_ = ViewTextOfBytes(*bytes, encoding);
}

std::optional<std::u16string> WebSession::SetEncoding(TextEncoding encoding) {
  viewText_.reset();
  ShowViewIn(encoding);
  return TakeViewText();
}

std::optional<std::vector<std::uint8_t>> WebSession::RomBytes() const {
  if (!IsRomLoaded(rom_)) return std::nullopt;
  return rom_.Buffers->RomData;
}

std::optional<std::vector<std::uint8_t>> WebSession::Patch(PatchFormat format) {
  PatchSinceLoad patch = MakePatchSinceLoad(rom_, format);
  for (const std::string& line : patch.errorLines) window_.AppendLog(line);
  return std::move(patch.bytes);
}

EditorAnalysis WebSession::Analyze(const std::u16string& text) {
  EditorAnalysis analysis;
  const std::vector<std::u16string_view> lines = SplitLines(text);
  std::vector<LineBytes> lineBytes;
  lineBytes.reserve(lines.size());
  std::string bytes;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    lineBytes.push_back(BytesOfLine(lines[n], encoding_));
    if (n > 0) bytes += "\r\n";
    bytes += lineBytes.back().bytes;
  }

  // Colours, as the window's view shows them.
  BlockState block = BlockState::kOutside;
  const EncodeIndex* index = index_ ? &*index_ : nullptr;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const LineBytes& line = lineBytes[n];
    for (const ScriptSpan& span : ClassifyScriptLine(line.bytes, block, index)) {
      analysis.spans.push_back({static_cast<std::int64_t>(n), line.CharacterAt(span.start),
                                line.CharacterAt(span.start + span.length),
                                static_cast<int>(span.kind)});
    }
  }

  // One trial insertion: the room meter, the failure and its mark.
  if (!index_) index_.emplace(table_);
  const RoomMeasure measure = MeasureRoom(rom_, table_, *index_, PtrListOffset_, bytes);
  if (table_.TablePath.empty()) index_.reset();
  analysis.room = RoomMeterText(measure);
  const bool measured = measure.state == RoomMeasure::State::kMeasured;
  analysis.marks =
      ScriptMarks(bytes, index_ ? &*index_ : nullptr, measured ? &measure.report : nullptr);
  // Columns in the editor's characters; a character that stands as 0x7F
  // above is no byte at all, and is named as such.
  const auto editorColumn = [&](std::int64_t line, std::int64_t column, std::string& message) {
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return column;
    const LineBytes& bytesOfLine = lineBytes[line - 1];
    const std::int64_t character =
        bytesOfLine.CharacterAt(static_cast<std::size_t>(std::max<std::int64_t>(column - 1, 0)));
    if (character < bytesOfLine.characters) {
      if (std::optional<std::string> what = NotASingleByte(lines[line - 1][character], encoding_)) {
        message = std::move(*what);
      }
    }
    return character + 1;
  };
  for (ScriptMark& mark : analysis.marks) {
    mark.column = editorColumn(mark.line, mark.column, mark.message);
  }
  if (measured && measure.report.failure) {
    InsertFailure failure = *measure.report.failure;
    // The failure line keeps the byte column, as the companion counts it.
    editorColumn(failure.line, failure.column, failure.what);
    analysis.failure =
        FailureLine(view_.TextPath.empty() ? std::string(kTextViewName) : TextName(), failure);
  }
  return analysis;
}

StoredWork WebSession::Stored() const {
  StoredWork work;
  if (IsRomLoaded(rom_)) {
    work.romName = romName_;
    const std::vector<std::uint8_t>& now = rom_.Buffers->RomData;
    // Loaded bytes that are lost cannot be kept: the image as it stands
    // then counts as loaded on the next visit.
    const std::vector<std::uint8_t> loaded = rom_.Buffers->Loaded.Rebuild(now).value_or(now);
    work.romLoaded.assign(loaded.begin(), loaded.end());
    work.romCurrent.assign(now.begin(), now.end());
    work.romModified = rom_.RomModified;
  }
  if (TableLoaded()) {
    work.tableName = tableName_;
    work.tableBytes = tableBytes_;
  }
  work.textName = TextName();
  work.textModified = view_.TextModified;
  work.encoding = encoding_;
  return work;
}

void WebSession::Restore(const StoredWork& work) {
  // The core's own loads, their Log lines left out: one line says it all.
  WebWindow quiet{PageHooks{}};
  std::string restored;
  if (!work.romName.empty()) {
    const int file = KeepFile(work.romName, work.romLoaded);
    if (file >= 0) {
      OpenRomFile(rom_, quiet, kept_[file]);
      if (IsRomLoaded(rom_) && rom_.Buffers->RomData.size() == work.romCurrent.size()) {
        romName_ = work.romName;
        RomBuffers& buffers = *rom_.Buffers;
        buffers.Loaded.KeepBefore(buffers.RomData, 0, buffers.RomData.size());
        buffers.RomData.assign(work.romCurrent.begin(), work.romCurrent.end());
        rom_.RomModified = work.romModified;
        restored += "'" + work.romName + "'" + (work.romModified ? " (changed)" : "");
      }
    }
  }
  if (!work.tableName.empty()) {
    const int file = KeepFile(work.tableName, work.tableBytes);
    if (file >= 0 && LoadTableFileFrom(table_, quiet, kept_[file]) == 0) {
      tableName_ = work.tableName;
      tableBytes_ = work.tableBytes;
      IndexTable();
      restored += std::string(restored.empty() ? "" : ", ") + "table '" + work.tableName + "'";
    }
  }
  encoding_ = work.encoding;
  if (!work.textName.empty()) view_.TextPath = window_.NewFilePath(work.textName);
  view_.TextModified = work.textModified;
  restored += std::string(restored.empty() ? "" : ", ") + "the text view" +
              (work.textModified ? " (changed)" : "");
  if (work.changedAt != 0) {
    // Never "Restored" for work older than what the user last saw.
    window_.AppendLog(
        "Warning: This browser's storage held only an earlier state of the work, kept " +
        LocalTimeText(work.keptAt) + "; what was changed after it (until " +
        LocalTimeText(work.changedAt) + ") could not be kept. Back as it was then: " + restored +
        ".");
    return;
  }
  window_.AppendLog("Restored from this browser's storage: " + restored + ".");
}

}  // namespace h4
