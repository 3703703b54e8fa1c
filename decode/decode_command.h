#pragma once

#include "common/window_layer.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// Decode Text: replaces the whole text view, in one step, with the script
// template of the loaded image (BuildScriptTemplate), whatever the view held.
// Logs nothing on success. Without a loaded image it logs "Error: ROM file not
// loaded."; with an image too small to hold the text bank it logs "Error: ROM
// file too small to hold the text bank."; in both cases nothing else changes
// (the text view, CpuView and TargetMarks keep their content).
void DecodeTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window);

}  // namespace h4
