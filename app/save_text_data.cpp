#include "app/save_text_data.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "common/atomic_file.h"

namespace h4 {

void SaveTextDataCommand(const RomImage& rom, WindowLayer& window, const std::string& StartDir,
                         const TextViewBytes& text) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog("Error: ROM file not loaded.");
    return;
  }
  const std::optional<std::string> path = window.AskSaveFile({
      .title = "Text file to DUMP text data to...",
      .filter = "All files|*.*",
      .initialDir = StartDir,
      .fileName = std::string(),
  });
  if (!path) return;

  if (!text) {
    window.AppendLog("Error: TEXT data holds a character that is not a single byte.");
    return;
  }

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()),
                                            text->size());
  switch (ReplaceFileContent(*path, bytes)) {
    case ReplaceResult::kCannotOpen:
      window.AppendLog("Error: TEXT file not opened. '" + *path + "'.");
      return;
    case ReplaceResult::kWriteFailed:
      throw std::runtime_error("Could not write the TEXT file '" + *path + "'.");
    case ReplaceResult::kOk:
      break;
  }
  window.AppendLog("Success: TEXT data saved to '" + *path + "'.");
}

}  // namespace h4
