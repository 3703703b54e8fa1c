#pragma once

#include <optional>
#include <string>

#include "common/window_layer.h"
#include "rom/rom_image.h"

namespace h4 {

// The content of the text view as Save TEXT DATA to a file writes it: one
// byte per character (the view shows byte b as the character with code b),
// lines separated by CR LF. nullopt when the view holds a character whose
// code is above 0xFF, which no single byte can stand for.
using TextViewBytes = std::optional<std::string>;

// Save TEXT DATA to a file: asks for a file and writes `text` to it exactly,
// nothing added or dropped. Needs a loaded image (the view's content plays no
// part in that test). A cancelled dialog does nothing. An existing file is
// replaced without a question, and never left half written: a failed write
// leaves it as it was.
//
// Logs "Error: ROM file not loaded.", "Error: TEXT file not opened. '<path>'."
// when the chosen path cannot be opened for writing, "Error: TEXT data holds a
// character that is not a single byte." (the file is not touched), or the
// success line. When the write itself fails after the path could be opened,
// throws std::runtime_error and logs nothing: the window shows the error box.
// Returns the path written after the success line, nullopt otherwise.
std::optional<std::string> SaveTextDataCommand(const RomImage& rom, WindowLayer& window,
                                               const std::string& StartDir,
                                               const TextViewBytes& text);

}  // namespace h4
