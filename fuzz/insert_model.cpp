#include "fuzz/insert_model.h"

#include <algorithm>
#include <cstdlib>

#include "common/file_warning.h"
#include "common/utf8.h"
#include "fuzz/script_model.h"
#include "fuzz/text_file_model.h"
#include "table/table_encoding.h"

namespace h4::fuzz {

namespace {

void ReportError(ModelImage& image, std::int64_t lineNumber, const std::string& reason) {
  image.log.push_back("[" + std::to_string(lineNumber + 1) + "] Insert Error: " + reason);
  image.log.push_back("              Revise the script and try again. ");
}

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

constexpr char kNoStart[] = "File Write Request: No STARTING offse declared for insertion.";

}  // namespace

int ModelEncode(std::string_view line, ModelImage& image, ModelString& s, std::int64_t lineNumber,
                std::int32_t endOffset, const CharTable& table) {
  std::size_t p = 0;
  while (p < line.size()) {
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
    if (image.data[s.lengthPos] >= 255) {
      ReportError(image, lineNumber, "String longer than 255 bytes.");
      return -1;
    }
    const std::string_view rest = line.substr(p);
    int byte = -1;
    std::size_t consumed = 1;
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
          TableTextsAreUtf8(table) ? std::max<std::size_t>(Utf8SequenceLength(rest), 1) : 1;
      image.log.push_back("No match for for character '" + ShownText(rest.substr(0, shown)) + "'.");
      return -1;
    }
    image.data[static_cast<std::size_t>(s.writePos)] = static_cast<std::uint8_t>(byte);
    ++s.writePos;
    ++image.data[s.lengthPos];
    p += consumed;
  }
  image.modified = true;
  return 0;
}

namespace {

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
        image.ptrList = c.value;
        break;
      case LineKind::kPointer: {
        if (!image.ptrList) {
          ReportError(image, line.lineNumber, "No pointer list declared for this pointer.");
          return false;
        }
        const std::int64_t slot =
            std::int64_t{*image.ptrList} + 2 * static_cast<std::int64_t>(pointers.size());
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
        strings.back().bytes += string.writePos - before;
        if (encoded != 0) return false;
        break;
    }
  }
  // A pointer that would be written onto a string of the file is refused.
  for (const Named& pointer : pointers) {
    bool labelled = false;
    for (const Named& label : labels) labelled = labelled || label.name == pointer.name;
    if (!labelled) continue;
    for (const Written& written : strings) {
      if (pointer.value + 1 >= written.offset && pointer.value <= written.offset + written.bytes) {
        ReportError(image, pointer.lineNumber, "Pointer slot inside the strings of this file.");
        return false;
      }
    }
  }
  for (const Named& label : labels) {
    for (const Named& pointer : pointers) {
      if (label.name != pointer.name) continue;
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
    const std::vector<std::uint8_t> before = image.data;
    const bool modifiedBefore = image.modified;
    if (!InsertFile(image, table, files[i].bytes)) {
      image.data = before;
      image.modified = modifiedBefore;
      image.log.push_back("       Changes from this file were undone.");
      return i;
    }
  }
  image.log.push_back("-------------------- Process completed --------------------");
  return files.size();
}

}  // namespace h4::fuzz
