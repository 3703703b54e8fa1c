/*
 * Replays an insertion on a ModelImage to give the bytes, flag and Log expected of the program.
 * Script lines move a write position, open strings that start with a length byte, encode text into
 * them and collect labels and pointers; pointers reach the image only after a file's last line.
 * ModelEncode can run without a script around it, so it makes its own room, image and header
 * checks for each byte. The order of the checks matters, since it decides which message is logged
 * and Logs are compared line by line.
 */
#include "fuzz/insert_model.h"

#include <algorithm>
#include <cstdlib>

#include "common/file_warning.h"
#include "fuzz/script_model.h"
#include "fuzz/text_file_model.h"

namespace h4::fuzz {

namespace {

// The number shown is one above the one passed: lineNumber 4 is logged as "[5]".
void ReportError(ModelImage& image, std::int64_t lineNumber, const std::string& reason) {
  image.log.push_back("[" + std::to_string(lineNumber + 1) + "] Insert Error: " + reason);
  image.log.push_back("              Revise the script and try again. ");
}

// An entry longer than the rest of the line never matches. With ignoreAtoZ only the ASCII letters
// are folded, so "[End]" matches "[END]x" while other bytes must be equal.
bool BeginsWith(std::string_view rest, const std::string& entry, bool ignoreAtoZ) {
  if (entry.size() > rest.size()) return false;
  for (std::size_t k = 0; k < entry.size(); ++k) {
    char a = rest[k];
    char b = entry[k];
    if (ignoreAtoZ) {
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

bool InImage(const ModelImage& image, std::int64_t offset) {
  return offset >= 0 && offset < static_cast<std::int64_t>(image.data.size());
}

// The iNES header: no insertion writes there.
constexpr std::int64_t kHeaderSize = 16;

// Compared character by character with the program's Log, so the wording must stay as it is.
constexpr char kNoStart[] = "File Write Request: No STARTING offse declared for insertion.";

// The length of the well-formed UTF-8 character `text` begins with (1 to 4),
// or 0 when it begins with none (or is empty). Read from the standard's table
// of well-formed byte sequences (Unicode, table 3-7), a row per range of
// first bytes with the range its second byte must lie in; any further byte
// is 80 to BF. Written apart from the program's decoder, which works on the
// bits, so that a fault in either shows.
std::size_t WellFormedLength(std::string_view text) {
  struct Row {
    unsigned char firstLow, firstHigh, secondLow, secondHigh;
    std::size_t length;
  };
  static constexpr Row kRows[] = {
      {0x00, 0x7F, 0x00, 0x00, 1}, {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
      {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  if (text.empty()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Row& row : kRows) {
    // First bytes 0x80 to 0xC1 and 0xF5 to 0xFF lie in no row, so they run through the loop to the
    // final return 0.
    if (at(0) < row.firstLow || at(0) > row.firstHigh) continue;
    if (row.length == 1) return 1;
    if (text.size() < row.length) return 0;
    // The first-byte ranges do not overlap, so a bad second byte settles the matter: ED A0 fails
    // here because A0 is above 9F.
    if (at(1) < row.secondLow || at(1) > row.secondHigh) return 0;
    for (std::size_t i = 2; i < row.length; ++i) {
      if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return row.length;
  }
  return 0;
}

// Whether the table's texts are UTF-8: every text of both lookup tables
// well-formed, and some byte of them from 0x80 up.
bool TextsAreUtf8(const CharTable& table) {
  // A table of pure ASCII texts gives false, and so does an empty one.
  bool beyondAscii = false;
  for (const auto* texts : {&table.DecodeTable, &table.EncodeTable}) {
    for (const std::string& text : *texts) {
      for (std::size_t p = 0; p < text.size();) {
        const std::size_t length = WellFormedLength(std::string_view(text).substr(p));
        if (length == 0) return false;
        beyondAscii = beyondAscii || length > 1;
        p += length;
      }
    }
  }
  return beyondAscii;
}

}  // namespace

int ModelEncode(std::string_view line, ModelImage& image, ModelString& s, std::int64_t lineNumber,
                std::int32_t endOffset, const CharTable& table) {
  std::size_t p = 0;
  while (p < line.size()) {
    // The comparison is strict: with endOffset 0x120 the last byte may go to 0x11E. The sum is
    // taken in 64 bits so that the largest write position cannot overflow.
    if (!(std::int64_t{s.writePos} + 1 < endOffset)) {
      ReportError(image, lineNumber, "Maximum position reached with data remaining. ");
      return -1;
    }
    if (!InImage(image, s.writePos)) {
      ReportError(image, lineNumber, "Write position outside the ROM image.");
      return -1;
    }
    if (s.writePos < kHeaderSize) {
      ReportError(image, lineNumber, "Write position inside the iNES header.");
      return -1;
    }
    // The count lives in the image itself and is read again each turn, so a length byte that
    // starts at 250 leaves room for five more bytes.
    if (image.data[s.lengthPos] >= 255) {
      ReportError(image, lineNumber, "String longer than 255 bytes.");
      return -1;
    }
    const std::string_view rest = line.substr(p);
    int byte = -1;
    std::size_t consumed = 1;
    // "[$4F]" gives 0x4F. The fifth character is skipped unread, and strtol makes 0 of characters
    // that are not hexadecimal. The cast keeps the result within 0 to 255, so the searches below
    // are passed over. On a short tail such as "[$4", p runs beyond the line's end, which ends the
    // loop.
    if (rest.size() >= 2 && rest[0] == '[' && rest[1] == '$') {
      const std::string digits(rest.substr(2, 2));
      byte = static_cast<int>(static_cast<std::uint8_t>(std::strtol(digits.c_str(), nullptr, 16)));
      consumed = 5;
    }
    for (int i = 0; byte < 0 && rest[0] == '[' && i < 256; ++i) {
      const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
      if (!entry.empty() && entry[0] == '[' && BeginsWith(rest, entry, true)) {
        byte = i;
        consumed = entry.size();
      }
    }
    // The lowest index wins, not the longest text: with "a" at 5 and "ab" at 9, the text "ab"
    // starts with byte 5. Empty entries are left out because they would match anything and consume
    // nothing.
    for (int i = 0; byte < 0 && i < 256; ++i) {
      const std::string& entry = table.EncodeTable[static_cast<std::size_t>(i)];
      if (!entry.empty() && BeginsWith(rest, entry, false)) {
        byte = i;
        consumed = entry.size();
      }
    }
    for (int i = 0; byte < 0 && i < 256; ++i) {
      const std::string& entry = table.DecodeTable[static_cast<std::size_t>(i)];
      if (entry.size() == 1 && entry[0] == rest[0]) byte = i;
    }
    if (byte < 0) {
      image.log.push_back("Insertion Error: 'STRING [" + ShownText(line) + "]'.");
      // With a table written in UTF-8 the character is named whole.
      const std::size_t shown =
          TextsAreUtf8(table) ? std::max<std::size_t>(WellFormedLength(rest), 1) : 1;
      image.log.push_back("No match for for character '" + ShownText(rest.substr(0, shown)) + "'.");
      return -1;
    }
    // The byte is stored before the count goes up. This shows when lengthPos equals the write
    // position: a stored 0x41 then becomes 0x42. Bytes written before a later failure in the line
    // stay; only ModelInsert takes them back.
    image.data[static_cast<std::size_t>(s.writePos)] = static_cast<std::uint8_t>(byte);
    ++s.writePos;
    ++image.data[s.lengthPos];
    p += consumed;
  }
  image.modified = true;
  return 0;
}

namespace {

// Labels leave lineNumber at 0; it is used only to report a refused pointer.
struct Named {
  std::string name;
  std::int64_t value;  // a label's CPU address, a pointer's slot
  std::int64_t lineNumber = 0;
};

// A string the file wrote: its length byte's offset and the bytes encoded
// into it.
struct Written {
  std::int64_t offset;
  std::int64_t bytes;
};

// Inserts one file; false when it ends the command (its lines logged).
bool InsertFile(ModelImage& image, const CharTable& table, std::span<const std::uint8_t> bytes) {
  // Here -1 means not declared. These values start afresh with each file, unlike image.ptrList.
  std::int32_t start = -1;
  std::int32_t end = -1;
  ModelString string;
  bool inside = false;
  std::vector<Named> labels;
  std::vector<Named> pointers;
  std::vector<Written> strings;
  const auto size = static_cast<std::int64_t>(image.data.size());

  if (IsUtf16File(bytes)) {
    image.log.push_back("Error: Could not read INPUT TEXT file.");
    image.log.push_back("       The file is UTF-16 text: save it as UTF-8 or single-byte text.");
    image.log.push_back("       Fix the error before continuing.");
    return false;
  }
  for (const ModelLine& line : ModelScriptLines(bytes)) {
    const ClassifiedLine& c = line.classified;
    switch (c.kind) {
      case LineKind::kEmpty:
      case LineKind::kComment:
        break;
      case LineKind::kText:
        // Room comes first: while end is still -1, a string opened at position 0 is refused as
        // full, even if no start was declared either.
        if (!(std::int64_t{string.writePos} + 1 < end)) {
          ReportError(image, line.lineNumber, "Maximum position reached with data remaining. ");
          return false;
        }
        if (start == -1) {
          image.log.push_back(kNoStart);
          return false;
        }
        if (!InImage(image, string.writePos)) {
          ReportError(image, line.lineNumber, "Write position outside the ROM image.");
          return false;
        }
        if (string.writePos < kHeaderSize) {
          ReportError(image, line.lineNumber, "Write position inside the iNES header.");
          return false;
        }
        strings.push_back({string.writePos, 0});
        // ModelEncode counts up from whatever the length byte holds, so it has to be cleared when
        // the string opens.
        image.data[static_cast<std::size_t>(string.writePos)] = 0;
        string.lengthPos = static_cast<std::size_t>(string.writePos);
        ++string.writePos;
        image.modified = true;
        inside = true;
        break;
      case LineKind::kEndt:
        inside = false;
        break;
      case LineKind::kStartText:
        start = c.value;
        string.writePos = c.value;
        break;
      case LineKind::kEndText:
        end = c.value;
        break;
      case LineKind::kPtrList:
        // Held in the image, so it serves later files too, and ModelInsert does not restore it
        // after a failure.
        image.ptrList = c.value;
        break;
      case LineKind::kPointer: {
        if (!image.ptrList) {
          ReportError(image, line.lineNumber, "No pointer list declared for this pointer.");
          return false;
        }
        // The index counts all pointers of the file so far, and a new list does not restart it:
        // after one pointer, a list at 0x200 puts the next slot at 0x202.
        const std::int64_t slot =
            std::int64_t{*image.ptrList} + 2 * static_cast<std::int64_t>(pointers.size());
        // A slot takes two bytes, so in an image of 0x110 bytes the last one allowed is 0x10E.
        if (slot < 0 || slot > size - 2) {
          ReportError(image, line.lineNumber, "Pointer slot outside the ROM image.");
          return false;
        }
        if (slot < kHeaderSize) {
          ReportError(image, line.lineNumber, "Pointer slot inside the iNES header.");
          return false;
        }
        pointers.push_back({c.name, slot, line.lineNumber});
        break;
      }
      case LineKind::kLabel:
        // A label takes the write position as it stands, so one placed before a string opens
        // points at its length byte. Position 0x2F077 gives 0x2B067, cut to 0xB067. Unsigned
        // arithmetic lets positions below 0x4010 wrap around: 0x10 gives 0xC000.
        labels.push_back(
            {c.name, static_cast<std::int64_t>(
                         (static_cast<std::uint32_t>(string.writePos) - 0x4010u) & 0xFFFFu)});
        break;
      case LineKind::kTextLine:
        if (!inside || start == -1) {
          image.log.push_back(kNoStart);
          return false;
        }
        const std::int32_t before = string.writePos;
        const int encoded = ModelEncode(line.text, image, string, line.lineNumber, end, table);
        // `inside` is set only after a string was added to the list, so back() has an element.
        strings.back().bytes += string.writePos - before;
        if (encoded != 0) return false;
        break;
    }
  }
  // A pointer that would be written onto a string of the file is refused.
  for (const Named& pointer : pointers) {
    // A pointer without a label is never written, so its slot may lie anywhere the slot checks
    // allowed. This waits for the whole file because labels and strings may follow the pointer.
    bool labelled = false;
    for (const Named& label : labels) labelled = labelled || label.name == pointer.name;
    if (!labelled) continue;
    for (const Written& written : strings) {
      // A string covers its length byte and its text: at 0x200 with 3 bytes it ends at 0x203.
      // Slots 0x1FF to 0x203 touch it; 0x1FE and 0x204 do not.
      if (pointer.value + 1 >= written.offset && pointer.value <= written.offset + written.bytes) {
        ReportError(image, pointer.lineNumber, "Pointer slot inside the strings of this file.");
        return false;
      }
    }
  }
  // Every refusal is behind us, so this step cannot fail halfway. Pointers may share a label, and
  // when a label name occurs twice the later one overwrites the earlier.
  for (const Named& label : labels) {
    for (const Named& pointer : pointers) {
      if (label.name != pointer.name) continue;
      // Low byte first: 0xB067 is stored as 67 B0.
      image.data[static_cast<std::size_t>(pointer.value)] = static_cast<std::uint8_t>(label.value);
      image.data[static_cast<std::size_t>(pointer.value) + 1] =
          static_cast<std::uint8_t>(label.value >> 8);
      image.modified = true;
    }
  }
  return true;
}

}  // namespace

std::size_t ModelInsert(ModelImage& image, const CharTable& table,
                        const std::vector<ModelScriptFile>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    image.log.push_back("Inserting '" + files[i].path + "'.");
    // Taken afresh for each file, so an undo keeps what the earlier files wrote. The Log is not
    // rolled back.
    const std::vector<std::uint8_t> before = image.data;
    const bool modifiedBefore = image.modified;
    if (!InsertFile(image, table, files[i].bytes)) {
      image.data = before;
      image.modified = modifiedBefore;
      image.log.push_back("       Changes from this file were undone.");
      // The index of the failed file equals the number that got through: a failure in the third
      // returns 2, with no closing line.
      return i;
    }
  }
  image.log.push_back("-------------------- Process completed --------------------");
  return files.size();
}

}  // namespace h4::fuzz
