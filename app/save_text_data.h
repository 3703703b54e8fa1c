#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/text_view.h"
#include "common/atomic_file.h"
#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Save TEXT DATA to a file: asks for a file and writes the view's bytes to it
// exactly, nothing added or dropped; the name is taken as given, no extension
// is added. Needs a loaded image (the view's content plays no part in that
// test). A cancelled dialog does nothing. The image's own file and the
// table's are refused (RefusedTargetLine), nothing written: those are saved
// by their own commands. The dialog offers view.TextPath, which it replaces
// without a question; any other existing file only after the dialog's own
// question. A file is never left half written: a failed write leaves it as it
// was. A successful save sets view.TextPath to the file written, clears
// view.TextModified and stamps the file (view.TextFileStamp). Before it
// writes over the view's own file that another program changed since the
// view read or wrote it, it asks (caption kChangedOnDiskCaption); No or
// Escape writes nothing and returns -1.
//
// Logs "Error: ROM file not loaded.", "Error: TEXT file not opened. '<path>'."
// and the system's reason (ReasonLine) when the chosen path cannot be opened
// for writing, "Error: TEXT data holds a character that is not a single
// byte." (the file is not touched), or the success line. When the write
// itself fails after the path could be opened, logs "Error: Could not write
// TEXT file '" + path + "'." and the reason of the step that failed, then
// throws std::runtime_error: the window shows the error box.
//
// Returns 0 when the file was written, -1 otherwise (nothing written).
inline constexpr char kChangedOnDiskCaption[] = "File changed on disk...";

[[nodiscard]] int SaveTextDataCommand(const RomImage& rom, const CharTable& table,
                                      WindowLayer& window, TextViewState& view,
                                      const ReadTextView& read);

// Save TEXT DATA to a file with `path` as the chosen file: the command above
// without its dialog (no image: kRomNotLoaded, nothing written). Same Log
// lines, same outcome for `view`, same exception on a failed write; returns
// 0 when the file was written, -1 otherwise.
[[nodiscard]] int SaveTextData(const RomImage& rom, const CharTable& table, WindowLayer& window,
                               const std::string& path, TextViewState& view,
                               const ReadTextView& read);

// Save TEXT DATA to a file whose writing is the caller's (a page hands the
// script to the browser as a file of its own, which replaces no file of the
// work), named `name`: SaveTextData's lines and outcome for `view`; the
// bytes to write, or nullopt when refused (no image, a character that is
// not a single byte).
[[nodiscard]] std::optional<std::string> TextDataToSave(const RomImage& rom, const CharTable& table,
                                                        WindowLayer& window,
                                                        const std::string& name,
                                                        TextViewState& view,
                                                        const ReadTextView& read);

// The Log lines of a script that could not be written to `path` (`saved` is
// not Ok): "Error: TEXT file not opened. '<path>'." when it could not be
// opened for writing, "Error: Could not write TEXT file '<path>'." when the
// write itself failed, then the system's reason. The companion's decode -o
// says it in these words too.
std::vector<std::string> TextNotWrittenLines(const std::string& path, const ReplaceResult& saved);

// The same command for a view of no file: the dialog offers an empty name.
[[nodiscard]] int SaveTextDataCommand(const RomImage& rom, const CharTable& table,
                                      WindowLayer& window, const TextViewBytes& text);

}  // namespace h4
