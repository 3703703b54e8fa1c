/*
 * Builds the pre-filled script only once ReadyToDecode has accepted the image; otherwise returns
 * nullopt and never uses the table.
 */
#include "translation/filled_decode_command.h"

#include "decode/decode_command.h"
#include "translation/filled_script.h"

namespace h4 {

std::optional<std::string> DecodeFilledTextCommand(RomImage& rom, const CharTable& table,
                                                   WindowLayer& window) {
  if (!ReadyToDecode(rom, window)) return std::nullopt;
  return BuildFilledScript(rom, table);
}

}  // namespace h4
