#pragma once

#include <optional>
#include <string>

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Decode Text for a translation: as Decode Text, with the same checks and Log
// lines, but the script is the pre-filled one (BuildFilledScript), whose
// blocks already hold the strings' current text; nullopt when the image
// cannot be decoded.
[[nodiscard]] std::optional<std::string> DecodeFilledTextCommand(RomImage& rom,
                                                                 const CharTable& table,
                                                                 WindowLayer& window);

}  // namespace h4
