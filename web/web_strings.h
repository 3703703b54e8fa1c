#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/strings_list.h"
#include "app/view_trial.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "translation/glossary.h"
#include "translation/string_exchange.h"

namespace h4 {

// The page's strings list, export, import and comparison, over the image
// as it was loaded (LoadedImageBytes: the strings' originals), its table
// and the editor's script as bytes in the view's `encoding`.
struct PageStrings {
  const RomImage& rom;
  const CharTable& table;
  const EncodeIndex& index;
  TextEncoding encoding;
  // The project's glossary; nullptr without one.
  const std::vector<GlossaryTerm>* glossary = nullptr;

  // Every string of `script`, its status from the marks and the fit
  // warnings of the trial insertion of the same text, and from the
  // glossary's findings.
  std::vector<StringsListEntry> List(std::string_view script, const ViewTrial& trial) const;
  // The rows an export writes.
  std::vector<StringRow> Rows(std::string_view script) const;
  // The CSV or TSV file `name` of `script`'s strings (ExportStrings), with
  // the Log lines of what kept it from being made.
  struct Exported {
    std::optional<std::string> bytes;
    std::size_t count = 0;
    std::vector<std::string> log;
  };
  Exported ExportTable(std::string_view script, const std::string& name) const;
  // `rows` (read from the file `name`) filled into `script`, with the Log
  // lines that say what was taken and what was not (ImportStringRows).
  struct Imported {
    std::string script;
    std::vector<std::string> log;
  };
  Imported Import(std::string_view script, const std::string& name,
                  const std::vector<StringRow>& rows) const;
  // The same from a CSV or TSV file's bytes (ImportStrings); a file that
  // does not read is one error line and the script as it is.
  Imported ImportTable(std::string_view script, const std::string& name,
                       std::string_view bytes) const;
  // `script` with the notes of string `number` set to `notes` (UTF-8, lines
  // joined by line feeds), as the window's strings list keeps them
  // (WithStringNotes).
  std::string WithNotes(std::string_view script, int number, const std::string& notes) const;
};

// The Log's lines, worded as the window's (app/strings_exchange_commands.h),
// of the parts of an export or an import the page's script does itself:
// the file `name` of `count` strings downloaded; the kind of file `name` is
// (nullopt, with its line in `log`, for any other); a PO file that did not
// read, `reason` the PO reader's.
std::vector<std::string> PageExportedLog(const std::string& name, std::size_t count);
std::optional<ExchangeFormat> PageStringsFormat(const std::string& name,
                                                std::vector<std::string>& log);
std::vector<std::string> PagePoNotReadLog(const std::string& name, const std::string& reason);

// The image as it stands compared string by string with the image or IPS
// or BPS patch `bytes` (the file `name`): the changes as a reviewer reads
// them (StringChangesText), nullopt when there is nothing to compare; the
// Log lines in `log` either way.
std::optional<std::string> ComparePageImage(const RomImage& rom, const CharTable& table,
                                            const std::string& name, std::string_view bytes,
                                            std::vector<std::string>& log);

}  // namespace h4
