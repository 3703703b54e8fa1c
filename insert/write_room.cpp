#include "insert/write_room.h"

#include <algorithm>
#include <string>

namespace h4 {

void ReportInsertError(LogSink& window, std::int64_t lineNumber, std::string_view reason) {
  std::string line = "[";
  line += std::to_string(lineNumber + 1);
  line += "] Insert Error: ";
  line += reason;
  window.AppendLog(line);
  // The trailing blank is part of the line as users' logs have always had it.
  window.AppendLog("              Revise the script and try again. ");
}

int CheckWriteRoom(std::int64_t position, std::int64_t lineNumber, std::int32_t EndOffset,
                   LogSink& window) {
  if (position < EndOffset) return 0;
  // The trailing blank is part of the line as users' logs have always had it.
  ReportInsertError(window, lineNumber, "Maximum position reached with data remaining. ");
  return -1;
}

std::int64_t WritableImageSize(const RomImage& rom) {
  if (!rom.Buffers) return 0;
  return std::min<std::int64_t>(rom.RomSize,
                                static_cast<std::int64_t>(rom.Buffers->RomData.size()));
}

int CheckWriteInImage(std::int64_t offset, std::int64_t lineNumber, const RomImage& rom,
                      LogSink& window) {
  return CheckWriteInImage(offset, lineNumber, WritableImageSize(rom), window);
}

int CheckWriteInImage(std::int64_t offset, std::int64_t lineNumber, std::int64_t imageSize,
                      LogSink& window) {
  if (offset >= 0 && offset < imageSize) return 0;
  ReportInsertError(window, lineNumber, "Write position outside the ROM image.");
  return -1;
}

int CheckWritePastHeader(std::int64_t offset, std::int64_t lineNumber, LogSink& window) {
  if (offset >= kInesHeaderSize) return 0;
  ReportInsertError(window, lineNumber, "Write position inside the iNES header.");
  return -1;
}

}  // namespace h4
