/*
 * Gathers the identity lines of the open image and, when it has an original, those of the original
 * under a heading of their own, then shows and returns the same text.
 */
#include "app/image_information.h"

#include <filesystem>

#include "common/program.h"
#include "rom/image_identity.h"

namespace h4 {

std::string ImageInformationCommand(const RomImage& rom, WindowLayer& window) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kNoRomFileLoaded);
    return {};
  }
  // Cuts a path to its last part: "roms/game.nes" becomes "game.nes".
  const auto name = [](const std::string& path) {
    return std::filesystem::path(path).filename().string();
  };
  std::string text;
  for (const std::string& line :
       ImageIdentityLines(IdentifyImage(ImageBytes(rom)), name(rom.RomPath))) {
    text += line + "\n";
  }
  if (const OriginalImage* original = OriginalOf(rom)) {
    text += "\nThe project's original:\n";
    for (const std::string& line :
         ImageIdentityLines(IdentifyImage(original->bytes), name(original->path))) {
      text += line + "\n";
    }
  }
  window.ShowMessage(text);
  return text;
}

}  // namespace h4
