#include "app/close_query.h"

#include "rom/rom_commands.h"

namespace h4 {

void CloseQueryCommand(RomImage& rom, WindowLayer& window) {
  OfferToSaveChanges(rom, window);
  FreeRomBuffers(rom);
}

}  // namespace h4
