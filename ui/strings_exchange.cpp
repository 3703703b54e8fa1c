/*
 * Adds three commands to the File menu that carry strings between the view, exchange files and ROM
 * images. Export and import stop when the session gives no working set; otherwise they need a path
 * and the view's text as bytes, and hand both to the free functions of the same names. Comparing
 * builds two images, the session's and the one the chosen file gives, and lists how their strings
 * differ in a dock panel. Messages reach the user through the window layer's Log.
 */
#include "ui/strings_exchange.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <span>

#include "app/strings_exchange_commands.h"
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

// Each line of `report` in the Log.
void LogReport(WindowLayer& window, const std::vector<ExchangeLine>& report) {
  for (const ExchangeLine& line : report) {
    for (const std::string& text : ExchangeLogLines(line)) window.AppendLog(text);
  }
}

}  // namespace

// The actions and the panel are children of the form, and the list is a child of the panel, so Qt
// deletes them with the form. The list takes panel_ as its parent, so panel_ must stay declared
// before list_: members are initialised in the order of their declaration.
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
  // Each goes in directly before N2, so the menu shows them in the order of these calls.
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
  std::vector<ExchangeLine> report;
  const std::optional<ExchangeWork> work = ExchangeWorkOf(session_, report);
  LogReport(window_, report);
  if (!work) return;
  // The text is converted before the path is asked for, so a view that cannot be turned into bytes
  // fails without a needless dialog.
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (!bytes) {
    window_.AppendLog(TextNotSingleByteLine(bytes));
    return;
  }
  const std::optional<std::string> path =
      window_.AskSaveFile({"Export the strings to...", kStringsFilter, {}, std::nullopt, "csv"});
  if (!path) return;
  // Inside this method the plain name would find the member, so the free function needs its full
  // ::h4:: name.
  const StringsExport made = ::h4::ExportStrings(
      *work, {*bytes}, *path, FileStem(session_.RomImage.RomPath), GettextPoCodec());
  LogReport(window_, made.report);
  if (!made.bytes) return;
  const ReplaceResult saved = ReplaceFileContent(
      *path,
      std::span(reinterpret_cast<const std::uint8_t*>(made.bytes->data()), made.bytes->size()));
  // A failed write is logged with the system's reason, and the line that reports the export is not
  // reached.
  if (!saved.Ok()) {
    LogReport(
        window_,
        {ExchangeLine{
            ExchangeNote::kNotWritten, *path, 0, {}, ReasonLine(SystemReason(saved.error)), 0}});
    return;
  }
  LogReport(window_, {ExportedLine(made, *path)});
  for (const std::string& line : SaveWarningLines(*path, saved)) window_.AppendLog(line);
}

void StringsExchange::ImportStrings() {
  std::vector<ExchangeLine> report;
  const std::optional<ExchangeWork> work = ExchangeWorkOf(session_, report);
  LogReport(window_, report);
  if (!work) return;
  const std::optional<std::string> path =
      window_.AskOpenFile({"Import the strings of...", kStringsFilter, {}, std::nullopt});
  if (!path) return;
  if (!StringsFileFormat(*path, report)) {
    LogReport(window_, report);
    return;
  }
  const std::optional<std::string> file = ReadStringsFile(*path, *path, report);
  if (!file) {
    LogReport(window_, report);
    return;
  }
  // Read after the dialog has closed, so the import works on the text as it stands now.
  const TextViewBytes bytes =
      BytesFromViewText(form_.vmText->document()->toRawText(), session_.ViewEncoding);
  if (!bytes) return;
  const StringsImport imported = ::h4::ImportStrings(*work, *bytes, *path, *file, GettextPoCodec());
  LogReport(window_, imported.report);
  // An import that changes nothing leaves the document alone and so adds no undo step.
  if (imported.script && *imported.script != *bytes) {
    // One undoable edit of the whole view.
    QTextCursor cursor(form_.vmText->document());
    // A cursor edit keeps the undo history, which setPlainText would clear. Inserting over the
    // selection replaces the whole text.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(ViewTextFromBytes(*imported.script, session_.ViewEncoding));
    cursor.endEditBlock();
  }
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
  // A copy of the session's image, so that patching and comparing work on bytes of their own and
  // leave the session as it is.
  RomImage before = LoadedRomImage(std::vector<std::uint8_t>(ImageBytes(session_.RomImage).begin(),
                                                             ImageBytes(session_.RomImage).end()),
                                   session_.RomImage.RomPath);
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
  RomImage after;
  // The first bytes decide, not the extension: a file named x.nes that starts with "PATCH" is
  // taken as a patch, and one with neither mark as a whole image.
  if (file.bytes.starts_with("PATCH") || file.bytes.starts_with("BPS1")) {
    // The patch is read against the session's image, so the comparison is of that image without
    // and with the patch.
    PatchedImage patched = ReadPatch(ImageBytes(before), bytes, *path);
    if (!patched.bytes) {
      for (const std::string& line : patched.errorLines) window_.AppendLog(line);
      return;
    }
    after = LoadedRomImage(std::move(*patched.bytes), *path);
  } else {
    after = LoadedRomImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *path);
  }
  // Both sides are checked, since the opened or patched image can differ in size from the
  // session's.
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
