/*
 * Hands the window a script pre-filled from the ROM, if ReadyToDecode agrees.
 */
#include "translation/filled_decode_command.h"

#include "decode/decode_command.h"
#include "translation/filled_script.h"

namespace h4 {

void DecodeFilledTextCommand(RomImage& rom, const CharTable& table, WindowLayer& window) {
  // On false, no script is built here.
  if (ReadyToDecode(rom, window)) window.ReplaceText(BuildFilledScript(rom, table));
}

}  // namespace h4
