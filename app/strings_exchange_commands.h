#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "translation/string_exchange.h"

namespace h4 {

class Session;

// What one line of the report of an export or an import of strings says.
// Each is worded once, below, for the Log (ExchangeLogLines: the window and
// the page) and for the companion's standard error (ExchangeCompanionLine).
enum class ExchangeNote {
  // No image is loaded / no table is loaded.
  kNoImage,
  kNoTable,
  // `name` does not end in .csv, .tsv or .po.
  kNotAStringsFile,
  // The PO library could not make the file; `detail` says why.
  kPoNotMade,
  // The strings could not be written to `name`; `detail` is the reason line.
  kNotWritten,
  // `count` strings were written to `name`.
  kExported,
  // The strings file `name` could not be read; `detail` is the reason line.
  kNotRead,
  // The PO file `name` is not one that can be read; `detail` says why.
  kPoNotRead,
  // The table `name` does not read at `row`; `detail` says why.
  kTableNotRead,
  // The row at `row` of `name`, for the string `id`, was not taken;
  // `detail` says why.
  kRefused,
  // What the import did; `detail` is ImportSummary's text.
  kImported,
};

struct ExchangeLine {
  ExchangeNote note;
  std::string name{};
  std::int64_t row = 0;
  std::string id{};
  std::string detail{};
  std::size_t count = 0;

  friend bool operator==(const ExchangeLine&, const ExchangeLine&) = default;
};

// The Log's lines for `line`, as the window and the page show them: one
// line, or an error line and its reason line.
std::vector<std::string> ExchangeLogLines(const ExchangeLine& line);

// `line` as the companion writes it to standard error (its lines joined by
// a line feed, none at the end). kNotAStringsFile is the reason of a usage
// error there.
std::string ExchangeCompanionLine(const ExchangeLine& line);

// The kind of file `name` asks for; nullopt after adding kNotAStringsFile.
std::optional<ExchangeFormat> StringsFileFormat(const std::string& name,
                                                std::vector<ExchangeLine>& report);

// How PO files are made and read: through gettext's library natively
// (po/po_file.h), by a JavaScript package in the page. A part left empty
// refuses the file as the library does (kPoNotMade, kPoNotRead).
struct PoCodec {
  // The file of `rows`, its header naming `project`; nullopt and `error`
  // when it cannot be made.
  std::function<std::optional<std::string>(const std::vector<StringRow>& rows,
                                           const std::string& project, std::string& error)>
      write;
  // The rows of the file's `bytes`; nullopt and `error` when they are not PO.
  std::function<std::optional<std::vector<StringRow>>(std::string_view bytes, std::string& error)>
      read;
};

// The image, the table and the encoding of the scripts an export or an
// import reads: the strings' originals are the image's bytes as they were
// loaded (LoadedImageBytes, else as they stand). None owned.
struct ExchangeWork {
  const RomImage& rom;
  const CharTable& table;
  const EncodeIndex& index;
  // The scripts' bytes are UTF-8, else one byte a character (Latin-1).
  bool scriptsAreUtf8 = false;
};

// The work of the session's image and table, the scripts in the view's
// encoding; nullopt after adding kNoImage or kNoTable.
std::optional<ExchangeWork> ExchangeWorkOf(Session& session, std::vector<ExchangeLine>& report);

// What an export made.
struct StringsExport {
  // The file's bytes; nullopt when they could not be made (`report` says
  // why).
  std::optional<std::string> bytes;
  // The strings written.
  std::size_t count = 0;
  std::vector<ExchangeLine> report;
};

// The strings of `scripts` (their bytes, in order) as the file `name`
// holds them (its extension says the format: CSV, TSV, or PO through `po`,
// whose header names `project`). Nothing is written: once the bytes are
// where they go, the frontend says ExportedLine.
StringsExport ExportStrings(const ExchangeWork& work, const std::vector<std::string_view>& scripts,
                            const std::string& name, const std::string& project, const PoCodec& po);

// The line that ends an export once its file is written (or downloaded).
ExchangeLine ExportedLine(const StringsExport& made, const std::string& name);

// The bytes of the strings file at `path` (`name` as the report names it);
// nullopt after adding why not (kPoNotRead for a PO file, as the library
// says of a file it cannot read, else kNotRead).
std::optional<std::string> ReadStringsFile(const std::string& path, const std::string& name,
                                           std::vector<ExchangeLine>& report);

// What an import made.
struct StringsImport {
  // The script with the rows filled in; nullopt when the file did not read
  // (nothing was taken).
  std::optional<std::string> script;
  // The rows not taken.
  std::size_t refused = 0;
  // Each row not taken (kRefused), then kImported; or why the file did not
  // read.
  std::vector<ExchangeLine> report;
};

// The strings file `name`, its `bytes` read as its extension says (CSV,
// TSV, or PO through `po`), filled into `script` (ImportRows).
StringsImport ImportStrings(const ExchangeWork& work, std::string_view script,
                            const std::string& name, std::string_view bytes, const PoCodec& po);

// The same with the file's rows read already (the page reads PO itself).
StringsImport ImportStringRows(const ExchangeWork& work, std::string_view script,
                               const std::string& name, const std::vector<StringRow>& rows);

}  // namespace h4
