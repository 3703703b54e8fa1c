#include "app/save_text_data.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "common/atomic_file.h"
#include "common/program.h"
#include "common/reason_line.h"

namespace h4 {

void SaveTextDataCommand(const RomImage& rom, WindowLayer& window, const std::string& StartDir,
                         const TextViewBytes& text) {
  if (!IsRomLoaded(rom)) {
    window.AppendLog(kRomNotLoaded);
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
  const ReplaceResult saved = ReplaceFileContent(*path, bytes);
  switch (saved.status) {
    case ReplaceStatus::kCannotOpen:
      window.AppendLog("Error: TEXT file not opened. '" + *path + "'.");
      window.AppendLog(ReasonLine(saved.Reason()));
      return;
    case ReplaceStatus::kWriteFailed:
      // The error box says what failed; the Log keeps why.
      window.AppendLog(ReasonLine(saved.Reason()));
      throw std::runtime_error("Could not write the TEXT file '" + *path + "'.");
    case ReplaceStatus::kOk:
      break;
  }
  window.AppendLog("Success: TEXT data saved to '" + *path + "'.");
}

}  // namespace h4
