#include "app/save_text_data.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "common/atomic_file.h"
#include "common/program.h"

namespace h4 {

std::optional<std::string> SaveTextDataCommand(const RomImage& rom, WindowLayer& window,
                                               const std::string& StartDir,
                                               const TextViewBytes& text) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
    return std::nullopt;
  }
  const std::optional<std::string> path = window.AskSaveFile({
      .title = "Text file to DUMP text data to...",
      .filter = "All files|*.*",
      .initialDir = StartDir,
      .fileName = std::string(),
  });
  if (!path) return std::nullopt;

  if (!text) {
    window.AppendLog("Error: TEXT data holds a character that is not a single byte.");
    return std::nullopt;
  }

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()),
                                            text->size());
  switch (ReplaceFileContent(*path, bytes)) {
    case ReplaceResult::kCannotOpen:
      window.AppendLog("Error: TEXT file not opened. '" + *path + "'.");
      return std::nullopt;
    case ReplaceResult::kWriteFailed:
      throw std::runtime_error("Could not write the TEXT file '" + *path + "'.");
    case ReplaceResult::kOk:
      break;
  }
  window.AppendLog("Success: TEXT data saved to '" + *path + "'.");
  return path;
}

}  // namespace h4
