#pragma once

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Decode Text for a translation: as Decode Text, with the same checks and Log
// lines, but the text view receives the pre-filled script
// (BuildFilledScript), whose blocks already hold the strings' current text.
void DecodeFilledTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window);

}  // namespace h4
