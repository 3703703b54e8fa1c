#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/view_bytes.h"
#include "common/window_layer.h"
#include "insert/insert_report.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// What an insertion command did, for the frontend to show beside the Log.
struct InsertOutcome {
  // 0 when everything chosen got through (the "Process completed" line was
  // logged); -1 when the command ended early.
  int result = -1;
  // One report for each file the command tried, in order, a failed one last;
  // for the view's text its one report. Empty when nothing was tried.
  std::vector<InsertFileReport> reports;
};

// Insert TEXT data to ROM:
// 1. without a loaded image, logs "Error: ROM file not loaded." and ends;
// 2. without a table (TablePath empty), runs LoadTableFile first and ends
//    when that loads none;
// 3. asks for one or more script files (the dialog keeps the file name of
//    its last use); when cancelled, logs "Error: No INPUT file loaded! Must
//    load an INPUT script file." and ends;
// 4. inserts the files in the dialog's order with InsertScriptFile; the first
//    file that fails ends the command (files before it stay inserted, later
//    ones are not read);
// 5. when every file got through, logs the "Process completed" line.
// Returns what it did (InsertOutcome).
// PtrListOffset is the pointer list of the program's run: nullopt until the
// first .PTRLIST line, then the value of the last one read by any file of
// any run.
[[nodiscard]] InsertOutcome InsertTextCommand(RomImage& rom, CharTable& table,
                                              std::optional<std::int32_t>& PtrListOffset,
                                              WindowLayer& window);

// Insert TEXT data to ROM with `paths` as the files chosen (the companion's
// scripts, the files a page picked): steps 1, 2, 4 and 5 of the command, no
// file dialog. An empty list inserts nothing and logs the line of a
// cancelled dialog. Returns what it did, as the command.
[[nodiscard]] InsertOutcome InsertTextFiles(RomImage& rom, CharTable& table,
                                            std::optional<std::int32_t>& PtrListOffset,
                                            WindowLayer& window,
                                            const std::vector<std::string>& paths);

// A script file to insert: its path, and its bytes when they were read
// already (a pipe or a terminal gives them only once); nullopt reads the
// file at `path`.
struct ScriptSource {
  std::string path;
  std::optional<std::string> text;
};

// InsertTextFiles with each file's bytes given where they were read already:
// a file with bytes is inserted from them, named by its path, exactly as if
// it were read from there.
[[nodiscard]] InsertOutcome InsertTextSources(RomImage& rom, CharTable& table,
                                              std::optional<std::int32_t>& PtrListOffset,
                                              WindowLayer& window,
                                              const std::vector<ScriptSource>& sources);

// How the view's text is named in the "Inserting" line when it belongs to no
// file.
inline constexpr char kTextViewName[] = "(text view)";

// Insert the view's text: the text view's bytes inserted as one script, with
// the checks, Log lines and undo of Insert TEXT data to ROM (a loaded image;
// a table, asked for first when none is loaded), but no file dialog. `name`
// is the file the view holds (its "Inserting '" line names it), or empty for
// "(text view)". nullopt `text` (a character that is not a single byte in the
// view) logs "Error: TEXT data holds a character that is not a single byte."
// with the place when `text` knows it (TextNotSingleByteLine) and inserts
// nothing. Logs the "Process completed" line and returns 0 when
// the text got through (result 0); -1 otherwise. Its one report, once the
// text was tried, tells what the text did.
[[nodiscard]] InsertOutcome InsertViewTextCommand(RomImage& rom, CharTable& table,
                                                  std::optional<std::int32_t>& PtrListOffset,
                                                  WindowLayer& window, const std::string& name,
                                                  const TextViewBytes& text);

}  // namespace h4
