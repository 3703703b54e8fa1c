#include "insert/write_room.h"

#include <algorithm>
#include <string>

namespace h4 {

void ReportInsertError(WindowLayer& window, std::int64_t lineNumber, std::string_view reason) {
  window.AppendLog("[" + std::to_string(lineNumber + 1) + "] Insert Error: " + std::string(reason));
  window.AppendLog("              Revise the script and try again. ");
}

int CheckWriteRoom(std::int64_t position, std::int64_t lineNumber, std::int32_t EndOffset,
                   WindowLayer& window) {
  if (position < EndOffset) return 0;
  ReportInsertError(window, lineNumber, "Maximum position reached with data remaining. ");
  return -1;
}

int CheckWriteInImage(std::int64_t offset, std::int64_t lineNumber, const RomImage& rom,
                      WindowLayer& window) {
  const std::int64_t size =
      rom.Buffers ? std::min<std::int64_t>(rom.RomSize,
                                           static_cast<std::int64_t>(rom.Buffers->RomData.size()))
                  : 0;
  if (offset >= 0 && offset < size) return 0;
  ReportInsertError(window, lineNumber, "Write position outside the ROM image.");
  return -1;
}

}  // namespace h4
