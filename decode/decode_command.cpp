#include "decode/decode_command.h"

#include "common/program.h"
#include "decode/script_template.h"

namespace h4 {

bool ReadyToDecode(const RomImage& rom, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return false;
  }
  // HoldsTextBank is false for an unloaded image too, so this test comes second to log the right
  // cause.
  if (!HoldsTextBank(rom)) {
    window.AppendLog("Error: ROM file too small to hold the text bank.");
    return false;
  }
  return true;
}

std::optional<std::string> DecodeTextCommand(RomImage& rom, const CharTable& table,
                                             WindowLayer& window) {
  if (!ReadyToDecode(rom, window)) return std::nullopt;
  // With a project, the comments give the original's text, never the
  // translation the image holds now.
  if (const OriginalImage* original = OriginalOf(rom)) {
    RomImage base = LoadedRomImage(original->bytes, original->path);
    if (HoldsTextBank(base)) return BuildScriptTemplate(base, table);
  }
  return BuildScriptTemplate(rom, table);
}

}  // namespace h4
