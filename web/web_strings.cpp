/*
 * Builds the page's strings list, export, import and comparison on top of the shared string code.
 * The list, the rows and the notes first read the script into strings through one helper, so they
 * number and compare against the same original image; the exchange calls hand over the raw script
 * with the image, table, index and encoding instead. Reports of the exchange code are turned into
 * Log lines in one place. The PageStrings methods are const and return new values, so the caller
 * puts a changed script into use itself.
 */
#include "web/web_strings.h"

#include <span>
#include <utility>

#include "app/strings_exchange_commands.h"
#include "common/file_warning.h"
#include "decode/script_template.h"
#include "patch/patch_reader.h"
#include "translation/image_diff.h"
#include "translation/script_strings.h"

namespace h4 {

namespace {

std::vector<ScriptString> StringsOf(const RomImage& rom, const EncodeIndex& index,
                                    std::string_view script) {
  // The strings count from the image as it was loaded, before any insertion.
  const std::optional<std::vector<std::uint8_t>> loaded = LoadedImageBytes(rom);
  // Without a loaded copy, the image as it stands serves as the original. The span only borrows
  // from `loaded`, which therefore has to live until the strings are read.
  const std::span<const std::uint8_t> original =
      loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(rom);
  return ReadScriptStrings(original, index, script);
}

// The exchange code takes the encoding as a yes or no: kUtf8 gives true, any other encoding false.
ExchangeWork WorkOf(const PageStrings& strings) {
  return ExchangeWork{strings.rom, strings.table, strings.index,
                      strings.encoding == TextEncoding::kUtf8};
}

// The Log's lines of `report`.
std::vector<std::string> PageLogLines(const std::vector<ExchangeLine>& report) {
  std::vector<std::string> log;
  for (const ExchangeLine& line : report) {
    // One report line can give several Log lines, so the result may be longer than `report`; the
    // order is kept.
    for (std::string& text : ExchangeLogLines(line)) log.push_back(std::move(text));
  }
  return log;
}

}  // namespace

std::vector<std::string> PageExportedLog(const std::string& name, std::size_t count) {
  // Only the count is filled in, so that the shared ExportedLine words the message for a file the
  // page wrote itself.
  StringsExport made;
  made.count = count;
  return PageLogLines({ExportedLine(made, name)});
}

std::optional<ExchangeFormat> PageStringsFormat(const std::string& name,
                                                std::vector<std::string>& log) {
  std::vector<ExchangeLine> report;
  const std::optional<ExchangeFormat> format = StringsFileFormat(name, report);
  // Replaces what `log` held, also on success, whereas ComparePageImage adds to the end of its
  // `log`.
  log = PageLogLines(report);
  return format;
}

std::vector<std::string> PagePoNotReadLog(const std::string& name, const std::string& reason) {
  return PageLogLines({ExchangeLine{ExchangeNote::kPoNotRead, name, 0, {}, reason, 0}});
}

std::vector<StringsListEntry> PageStrings::List(std::string_view script,
                                                const ViewTrial& trial) const {
  // Only the warnings about the game's box are passed on, as line numbers; warnings of other kinds
  // are left out here.
  std::vector<std::int64_t> fitLines;
  for (const InsertWarning& warning : trial.measure.report.warnings) {
    if (warning.kind == InsertWarningKind::kDoesNotFitTheBox) fitLines.push_back(warning.line);
  }
  const bool utf8 = encoding == TextEncoding::kUtf8;
  const std::vector<ScriptString> strings = StringsOf(rom, index, script);
  const std::vector<GlossaryFinding> findings =
      glossary != nullptr ? CheckGlossary(strings, *glossary, table, index, utf8)
                          : std::vector<GlossaryFinding>();
  return BuildStringsList(strings, table, index, utf8, trial.marks, fitLines, findings);
}

std::string PageStrings::WithNotes(std::string_view script, int number,
                                   const std::string& notes) const {
  return WithStringNotes(script, StringsOf(rom, index, script), number, notes, table, index,
                         encoding == TextEncoding::kUtf8);
}

std::vector<StringRow> PageStrings::Rows(std::string_view script) const {
  return RowsOfStrings(StringsOf(rom, index, script), table, index,
                       encoding == TextEncoding::kUtf8);
}

PageStrings::Exported PageStrings::ExportTable(std::string_view script,
                                               const std::string& name) const {
  // The page writes PO files itself (a JavaScript package): no codec here.
  StringsExport made = ExportStrings(WorkOf(*this), {script}, name, {}, PoCodec{});
  return Exported{std::move(made.bytes), made.count, PageLogLines(made.report)};
}

PageStrings::Imported PageStrings::Import(std::string_view script, const std::string& name,
                                          const std::vector<StringRow>& rows) const {
  StringsImport imported = ImportStringRows(WorkOf(*this), script, name, rows);
  // When the import gives no script, the caller gets its own script back unchanged, so the result
  // can be used either way and the log tells what happened.
  return Imported{imported.script ? std::move(*imported.script) : std::string(script),
                  PageLogLines(imported.report)};
}

PageStrings::Imported PageStrings::ImportTable(std::string_view script, const std::string& name,
                                               std::string_view bytes) const {
  StringsImport imported = ImportStrings(WorkOf(*this), script, name, bytes, PoCodec{});
  return Imported{imported.script ? std::move(*imported.script) : std::string(script),
                  PageLogLines(imported.report)};
}

std::optional<std::string> ComparePageImage(const RomImage& rom, const CharTable& table,
                                            const std::string& name, std::string_view bytes,
                                            std::vector<std::string>& log) {
  const std::span<const std::uint8_t> now = ImageBytes(rom);
  // A copy of the image as it stands, insertions included, is the "before" side, and the session's
  // image is not touched.
  RomImage before = LoadedRomImage(std::vector<std::uint8_t>(now.begin(), now.end()), rom.RomPath);
  const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  RomImage after;
  // The leading bytes decide, not the name: a file called "a.ips" that does not start with "PATCH"
  // or "BPS1" is taken as a whole image. A patch is applied to the current image, not to the one
  // first loaded.
  if (bytes.starts_with("PATCH") || bytes.starts_with("BPS1")) {
    PatchedImage patched = ReadPatch(ImageBytes(before), file, name);
    if (!patched.bytes) {
      log.insert(log.end(), patched.errorLines.begin(), patched.errorLines.end());
      return std::nullopt;
    }
    after = LoadedRomImage(std::move(*patched.bytes), name);
  } else {
    after = LoadedRomImage(std::vector<std::uint8_t>(file.begin(), file.end()), name);
  }
  // Both sides are checked before comparing, since a patch or a picked file can give an image of
  // another size than the current one.
  if (!HoldsTextBank(before) || !HoldsTextBank(after)) {
    log.push_back("Error: '" + name + "' is too small to hold the text bank.");
    return std::nullopt;
  }
  const ImageComparison comparison = CompareImageStrings(before, after, table);
  log.push_back("Compared with '" + name + "': " + StringChangesSummary(comparison) + ".");
  return StringChangesText(comparison);
}

}  // namespace h4
