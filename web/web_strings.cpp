#include "web/web_strings.h"

#include <span>
#include <utility>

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
  const std::span<const std::uint8_t> original =
      loaded ? std::span<const std::uint8_t>(*loaded) : ImageBytes(rom);
  return ReadScriptStrings(original, index, script);
}

}  // namespace

std::vector<StringsListEntry> PageStrings::List(std::string_view script,
                                                const ViewTrial& trial) const {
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

PageStrings::Imported PageStrings::Import(std::string_view script, const std::string& name,
                                          const std::vector<StringRow>& rows) const {
  const ImportResult result = ImportRows(script, StringsOf(rom, index, script), rows, table, index,
                                         encoding == TextEncoding::kUtf8);
  Imported imported{result.script, {}};
  for (const ImportRefusal& refusal : result.refused) {
    imported.log.push_back("Warning: '" + name + "' row " + std::to_string(refusal.where) + ", " +
                           ShownText(refusal.id) + ": not taken: " + refusal.reason + ".");
  }
  imported.log.push_back(ImportSummary(result) + ".");
  return imported;
}

PageStrings::Imported PageStrings::ImportTable(std::string_view script, const std::string& name,
                                               std::string_view bytes,
                                               TableSeparator separator) const {
  StringTableError error;
  const std::optional<std::vector<StringRow>> rows = ReadStringTable(bytes, separator, error);
  if (!rows) {
    return {
        std::string(script),
        {"Error: '" + name + "' row " + std::to_string(error.row) + ": " + error.message + "."}};
  }
  return Import(script, name, *rows);
}

std::optional<std::string> ComparePageImage(const RomImage& rom, const CharTable& table,
                                            const std::string& name, std::string_view bytes,
                                            std::vector<std::string>& log) {
  const std::span<const std::uint8_t> now = ImageBytes(rom);
  RomImage before = LoadedRomImage(std::vector<std::uint8_t>(now.begin(), now.end()), rom.RomPath);
  const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  RomImage after;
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
  if (!HoldsTextBank(before) || !HoldsTextBank(after)) {
    log.push_back("Error: '" + name + "' is too small to hold the text bank.");
    return std::nullopt;
  }
  const ImageComparison comparison = CompareImageStrings(before, after, table);
  log.push_back("Compared with '" + name + "': " + StringChangesSummary(comparison) + ".");
  return StringChangesText(comparison);
}

}  // namespace h4
