/*
 * Encodes one line of script text into the image, trying the rules in turn at each position: a
 * [$XX] byte code, a bracketed entry in either case, an exact EncodeTable entry, then a single
 * character of DecodeTable. The first rule that matches fixes both the byte and how far to move on
 * in the line. WritePos and LengthByte belong to the caller and advance with each byte written. An
 * error returns -1 and leaves the bytes written before it in the image.
 */
#include "support/plain_line_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/file_warning.h"
#include "common/utf8.h"
#include "table/table_encoding.h"

namespace h4::test {

namespace {

// Folds A to Z alone, whatever the locale, so the bytes of a UTF-8 sequence compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool BeginsWith(std::string_view rest, std::string_view entry, bool ignoreCase) {
  if (entry.size() > rest.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const bool same = ignoreCase ? Lower(rest[i]) == Lower(entry[i]) : rest[i] == entry[i];
    if (!same) return false;
  }
  return true;
}

// The two lines of a refused write, spelled out here rather than taken from
// the program.
int Refuse(WindowLayer& window, std::int64_t lineNumber, const char* reason) {
  // Line numbers count from 0 inside and from 1 in the Log.
  window.AppendLog("[" + std::to_string(lineNumber + 1) + "] Insert Error: " + reason);
  window.AppendLog("              Revise the script and try again. ");
  return -1;
}

}  // namespace

int PlainEncodeTextLine(std::string_view line, RomImage& rom, std::int32_t& WritePos,
                        std::uint8_t& LengthByte, std::int64_t lineNumber, std::int32_t EndOffset,
                        const CharTable& table, WindowLayer& window) {
  std::size_t p = 0;
  const std::size_t n = line.size();
  while (p < n) {
    // The room check stops one byte before EndOffset: the position it tests
    // is the one after the byte to write.
    if (std::int64_t{WritePos} + 1 >= EndOffset) {
      return Refuse(window, lineNumber, "Maximum position reached with data remaining. ");
    }
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!rom.Buffers || WritePos < 0 ||
        static_cast<std::size_t>(WritePos) >= rom.Buffers->RomData.size() ||
        WritePos >= rom.RomSize) {
      return Refuse(window, lineNumber, "Write position outside the ROM image.");
    }
    // One more byte would wrap the count from 255 to 0.
    if (LengthByte == 255) return Refuse(window, lineNumber, "String longer than 255 bytes.");
    int byte = -1;
    std::size_t length = 0;
    if (line[p] == '[' && p + 1 < n && line[p + 1] == '$') {
      // strtol over a copy of at most two characters, as the rule reads.
      const std::string digits(line.substr(p + 2, 2));
      // The mask leaves 0 to 255, so the lookups below, which run only while byte is negative, are
      // skipped. [$0A] gives 10.
      byte = static_cast<int>(std::strtol(digits.c_str(), nullptr, 16) & 0xFF);
      length = 5;
    }
    if (byte < 0 && line[p] == '[') {
      for (int i = 0; i < 256 && byte < 0; ++i) {
        const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
        if (!entry.empty() && entry[0] == '[' && BeginsWith(line.substr(p), entry, true)) {
          byte = i;
          length = entry.size();
        }
      }
    }
    for (int i = 0; i < 256 && byte < 0; ++i) {
      const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
      // The lowest index wins, not the longest text: with 0x10=th and 0x20=the, the line "the"
      // starts with 0x10.
      if (!entry.empty() && BeginsWith(line.substr(p), entry, false)) {
        byte = i;
        length = entry.size();
      }
    }
    for (int i = 0; i < 256 && byte < 0; ++i) {
      const std::string& entry = table.DecodeTable[static_cast<std::size_t>(i)];
      if (entry.size() == 1 && entry[0] == line[p]) {
        byte = i;
        length = 1;
      }
    }
    if (byte < 0) {
      window.AppendLog("Insertion Error: 'STRING [" + ShownText(line) + "]'.");
      // With a table of UTF-8 texts, the whole character.
      std::size_t shown = 1;
      if (TableTextsAreUtf8(table)) {
        char32_t code = 0;
        // The floor of 1 keeps at least one byte in the message.
        shown = std::max<std::size_t>(Utf8SequenceAt(line, p, code), 1);
      }
      window.AppendLog("No match for for character '" + ShownText(line.substr(p, shown)) + "'.");
      return -1;
    }
    rom.Buffers->RomData[static_cast<std::size_t>(WritePos)] = static_cast<std::uint8_t>(byte);
    WritePos = WritePos + 1;
    LengthByte = static_cast<std::uint8_t>(LengthByte + 1);
    p += length;
  }
  // Reached only when the whole line was encoded, an empty line included.
  rom.RomModified = true;
  return 0;
}

}  // namespace h4::test
