#include "decode/decode_command.h"

#include "decode/script_template.h"

namespace h4 {

void DecodeTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog("Error: ROM file not loaded.");
    return;
  }
  if (!HoldsTextBank(rom)) {
    window.AppendLog("Error: ROM file too small to hold the text bank.");
    return;
  }
  window.ReplaceText(BuildScriptTemplate(rom, table));
}

}  // namespace h4
