#include "app/close_query.h"

#include "rom/rom_commands.h"

namespace h4 {

bool CloseQueryCommand(RomImage& rom, const CharTable& table, WindowLayer& window,
                       TextViewState& view, const ReadTextView& read) {
  // The text first: its question may save it, and the image's may not be
  // answered at all.
  if (!OfferToSaveText(rom, table, window, view, read)) return false;
  return CloseQueryCommand(rom, window);
}

bool CloseQueryCommand(RomImage& rom, WindowLayer& window) {
  if (OfferToSaveChanges(rom, window) != SaveOffer::kGoOn) return false;
  FreeRomBuffers(rom);
  return true;
}

}  // namespace h4
