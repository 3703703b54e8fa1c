#include "ui/strings_exchange.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <span>

#include "common/atomic_file.h"
#include "common/file_access.h"
#include "common/file_system.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/view_bytes.h"
#include "decode/script_template.h"
#include "patch/patch_reader.h"
#include "po/po_file.h"
#include "rom/rom_commands.h"
#include "rom/rom_image.h"
#include "rom/save_lines.h"
#include "translation/image_diff.h"
#include "translation/script_strings.h"
#include "translation/string_exchange.h"
#include "ui/main_window.h"
#include "ui/text_view_bytes.h"

namespace h4 {

namespace {

constexpr char kStringsFilter[] =
    "Spreadsheet (CSV)|*.csv|Spreadsheet (TSV)|*.tsv|Translation platform (PO)|*.po";

// The table's encoding index when an image and a table are loaded; nullptr
// after logging which of the two is missing.
const EncodeIndex* LoadedIndex(Session& session, WindowLayer& window) {
  if (!IsRomLoaded(session.RomImage)) {
    window.AppendLog(kNoRomFileLoaded);
    return nullptr;
  }
  if (session.Index() == nullptr) window.AppendLog("Error: No TABLE file loaded!");
  return session.Index();
}

}  // namespace

StringsExchange::StringsExchange(TForm1& form, Session& session, WindowLayer& window)
    : QObject(&form),
      form_(form),
      session_(session),
      window_(window),
      export_(new QAction(QStringLiteral("Export s&trings..."), &form)),
      import_(new QAction(QStringLiteral("Import strin&gs..."), &form)),
      compare_(new QAction(QStringLiteral("Co&mpare with image..."), &form)),
      panel_(new QDockWidget(QStringLiteral("Compared strings"), &form)),
      list_(new QPlainTextEdit(panel_)) {
  setObjectName(QStringLiteral("StringsExchange"));
  export_->setObjectName(QStringLiteral("ExportStrings1"));
  import_->setObjectName(QStringLiteral("ImportStrings1"));
  compare_->setObjectName(QStringLiteral("CompareWithImage1"));
  // After Export BPS patch..., before the separator above Exit program.
  QAction* before = form.N2;
  form.File1->insertAction(before, export_);
  form.File1->insertAction(before, import_);
  form.File1->insertAction(before, compare_);
  connect(export_, &QAction::triggered, this, &StringsExchange::ExportStrings);
  connect(import_, &QAction::triggered, this, &StringsExchange::ImportStrings);
  connect(compare_, &QAction::triggered, this, &StringsExchange::CompareWithImage);

  panel_->setObjectName(QStringLiteral("ComparePanel"));
  list_->setObjectName(QStringLiteral("CompareList"));
  list_->setReadOnly(true);
  list_->setLineWrapMode(QPlainTextEdit::NoWrap);
  panel_->setWidget(list_);
  form.addDockWidget(Qt::RightDockWidgetArea, panel_);
  panel_->hide();
}

void StringsExchange::ExportStrings() {
  const EncodeIndex* index = LoadedIndex(session_, window_);
  if (index == nullptr) return;
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (!bytes) {
    window_.AppendLog(TextNotSingleByteLine(bytes));
    return;
  }
  const std::optional<std::string> path =
      window_.AskSaveFile({"Export the strings to...", kStringsFilter, {}, std::nullopt, "csv"});
  if (!path) return;
  const std::optional<ExchangeFormat> format = ExchangeFormatOf(*path);
  if (!format) {
    window_.AppendLog("Error: '" + *path + "' is not a .csv, .tsv or .po file.");
    return;
  }
  const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(session_.RomImage);
  const std::span<const std::uint8_t> original =
      loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(session_.RomImage);
  const std::vector<StringRow> rows =
      RowsOfStrings(ReadScriptStrings(original, *index, *bytes), session_.CharTable, *index,
                    session_.ViewEncoding == TextEncoding::kUtf8);
  std::string text;
  if (*format == ExchangeFormat::kPo) {
    std::string error;
    const std::optional<std::string> po =
        WritePoFile(rows, FileStem(session_.RomImage.RomPath), error);
    if (!po) {
      window_.AppendLog("Error: Could not make the PO file: " + error + ".");
      return;
    }
    text = *po;
  } else {
    text = WriteStringTable(
        rows, *format == ExchangeFormat::kTsv ? TableSeparator::kTab : TableSeparator::kComma);
  }
  const ReplaceResult saved = ReplaceFileContent(
      *path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!saved.Ok()) {
    window_.AppendLog("Error: Could not write the strings to '" + *path + "'.");
    window_.AppendLog(ReasonLine(SystemReason(saved.error)));
    return;
  }
  window_.AppendLog("Exported: " + std::to_string(rows.size()) + " strings to '" + *path + "'.");
  for (const std::string& line : SaveWarningLines(*path, saved)) window_.AppendLog(line);
}

void StringsExchange::ImportStrings() {
  const EncodeIndex* index = LoadedIndex(session_, window_);
  if (index == nullptr) return;
  const std::optional<std::string> path =
      window_.AskOpenFile({"Import the strings of...", kStringsFilter, {}, std::nullopt});
  if (!path) return;
  const std::optional<ExchangeFormat> format = ExchangeFormatOf(*path);
  if (!format) {
    window_.AppendLog("Error: '" + *path + "' is not a .csv, .tsv or .po file.");
    return;
  }
  std::optional<std::vector<StringRow>> rows;
  if (*format == ExchangeFormat::kPo) {
    std::string error;
    rows = ReadPoFile(*path, error);
    if (!rows) {
      window_.AppendLog("Error: Could not read the PO file '" + *path + "': " + error + ".");
      return;
    }
  } else {
    const WholeFile file = ReadWholeFile(*path);
    if (!file.Ok()) {
      window_.AppendLog("Error: Could not open the strings file '" + *path + "'.");
      window_.AppendLog(ReasonLine(SystemReason(file.error)));
      return;
    }
    StringTableError error;
    rows = ReadStringTable(
        file.bytes, *format == ExchangeFormat::kTsv ? TableSeparator::kTab : TableSeparator::kComma,
        error);
    if (!rows) {
      window_.AppendLog("Error: '" + *path + "' row " + std::to_string(error.row) + ": " +
                        error.message + ".");
      return;
    }
  }
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (!bytes) return;
  const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(session_.RomImage);
  const std::span<const std::uint8_t> original =
      loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(session_.RomImage);
  const bool utf8 = session_.ViewEncoding == TextEncoding::kUtf8;
  const ImportResult result = ImportRows(*bytes, ReadScriptStrings(original, *index, *bytes), *rows,
                                         session_.CharTable, *index, utf8);
  for (const ImportRefusal& refusal : result.refused) {
    window_.AppendLog("Warning: '" + *path + "' row " + std::to_string(refusal.where) + ", " +
                      ShownText(refusal.id) + ": not taken: " + refusal.reason + ".");
  }
  if (result.script != *bytes) {
    // One undoable edit of the whole view.
    QTextCursor cursor(form_.vmText->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(ViewTextFromBytes(result.script, session_.ViewEncoding));
    cursor.endEditBlock();
  }
  window_.AppendLog(ImportSummary(result) + ".");
}

void StringsExchange::CompareWithImage() {
  if (!IsRomLoaded(session_.RomImage)) {
    window_.AppendLog(kNoRomFileLoaded);
    return;
  }
  if (session_.Index() == nullptr) {
    window_.AppendLog("Error: No TABLE file loaded!");
    return;
  }
  const std::optional<std::string> path =
      window_.AskOpenFile({"Compare with the image or patch...",
                           "Nes file or patch|*.nes;*.ips;*.bps",
                           {},
                           std::nullopt});
  if (!path) return;
  const WholeFile file = ReadWholeFile(*path);
  if (!file.Ok()) {
    window_.AppendLog("Error: Could not open '" + *path + "'.");
    window_.AppendLog(ReasonLine(SystemReason(file.error)));
    return;
  }
  RomImage before = LoadedRomImage(std::vector<std::uint8_t>(ImageBytes(session_.RomImage).begin(),
                                                             ImageBytes(session_.RomImage).end()),
                                   session_.RomImage.RomPath);
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
  RomImage after;
  if (file.bytes.starts_with("PATCH") || file.bytes.starts_with("BPS1")) {
    PatchedImage patched = ReadPatch(ImageBytes(before), bytes, *path);
    if (!patched.bytes) {
      for (const std::string& line : patched.errorLines) window_.AppendLog(line);
      return;
    }
    after = LoadedRomImage(std::move(*patched.bytes), *path);
  } else {
    after = LoadedRomImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *path);
  }
  if (!HoldsTextBank(before) || !HoldsTextBank(after)) {
    window_.AppendLog("Error: '" + *path + "' is too small to hold the text bank.");
    return;
  }
  const ImageComparison comparison = CompareImageStrings(before, after, session_.CharTable);
  const std::string text = StringChangesText(comparison);
  list_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  panel_->show();
  window_.AppendLog("Compared with '" + *path + "': " + StringChangesSummary(comparison) + ".");
}

}  // namespace h4
