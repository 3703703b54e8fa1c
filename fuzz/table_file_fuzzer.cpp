// Loads arbitrary bytes as a table file through the Open TABLE file path and
// through the stream reader with a read error injected, and checks the two
// lookup tables against a plain reading of the rules for table files.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_window.h"
#include "fuzz/memory_file.h"
#include "fuzz/text_file_model.h"
#include "table/char_table.h"

namespace h4::fuzz {
namespace {

// What holds for every table, whatever file it came from.
void CheckShape(const CharTable& table) {
  for (std::size_t i = 0; i < 256; ++i) {
    const std::string& decode = table.DecodeTable[i];
    const std::string& encode = table.EncodeTable[i];
    const auto fail = [&](const char* what) {
      Fail("entry " + Hex(static_cast<std::int64_t>(i)) + ": " + what + "; DecodeTable " +
           Escaped(decode) + ", EncodeTable " + Escaped(encode));
    };
    for (const std::string* text : {&decode, &encode}) {
      // The file format leaves none of these in a text (a line feed ends
      // the line, CRs are dropped, 0x1A ends the file, a zero byte ends the
      // text); a template showing a CR, LF or 0x1A could not be read back.
      if (text->find_first_of(std::string_view("\r\n\0\x1A", 4)) != std::string::npos) {
        fail("a text holds a CR, LF, 0x1A or zero byte");
      }
      if (text->size() > 251) fail("a text is longer than 251 characters");
    }
    if (encode.size() == 1) fail("EncodeTable holds a single character");
    // A long last text went to both tables.
    if (decode.size() > 1 && encode != decode) fail("EncodeTable is not the last long text");
  }
}

void CheckAgainstModel(const CharTable& table, const ModelTable& model) {
  for (std::size_t i = 0; i < 256; ++i) {
    if (table.DecodeTable[i] != model.decode[i] || table.EncodeTable[i] != model.encode[i]) {
      Fail("entry " + Hex(static_cast<std::int64_t>(i)) + " is " + Escaped(table.DecodeTable[i]) +
           " / " + Escaped(table.EncodeTable[i]) + ", a plain reading gives " +
           Escaped(model.decode[i]) + " / " + Escaped(model.encode[i]));
    }
  }
}

// A table in use before the load, to see that nothing of it survives.
CharTable PreviousTable() {
  CharTable table;
  table.TablePath = "/previous.tbl";
  for (std::size_t i = 0; i < 256; i += 5) {
    table.DecodeTable[i] = "old";
    table.EncodeTable[i] = "old";
  }
  return table;
}

}  // namespace
}  // namespace h4::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace h4;
  using namespace h4::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const ModelTable model = LoadModelTable(bytes);

  {
    const MemoryFile file(bytes);
    FuzzWindow window;
    window.openAnswers.push_back(file.path());
    CharTable table = PreviousTable();
    if (IsUtf16File(bytes)) {
      // Refused: the table in use stays, whole.
      Require(LoadTableFile(table, window) == -1, "a UTF-16 table file was loaded");
      if (window.log != std::vector<std::string>{
                            "Error: Could not open TABLE file '" + file.path() + "'.",
                            "       The file is UTF-16 text: save it as UTF-8 or single-byte "
                            "text."}) {
        Fail("the refusal did not log exactly its two lines");
      }
      const CharTable previous = PreviousTable();
      Require(table.TablePath == previous.TablePath && table.DecodeTable == previous.DecodeTable &&
                  table.EncodeTable == previous.EncodeTable,
              "a refused table file changed the table in use");
    } else {
      Require(LoadTableFile(table, window) == 0, "a readable table file failed to load");
      // Its success line, then only warnings (a table without entries, an
      // index that is not two hexadecimal digits).
      if (window.log.empty() ||
          window.log.front() != "Table file '" + file.path() + "' loaded successfully!") {
        Fail("the load did not log its success line first");
      }
      for (std::size_t i = 1; i < window.log.size(); ++i) {
        if (!window.log[i].starts_with("Warning: ")) Fail("the load logged more than warnings");
      }
      // A file with NUL bytes loads too, and says so right after its success.
      const bool binary = std::find(bytes.begin(), bytes.end(), 0) != bytes.end();
      if (binary != (window.log.size() > 1 && window.log[1] == BinaryTableLine(file.path()))) {
        Fail("NUL bytes were not told exactly when the file holds them");
      }
      Require(table.TablePath == file.path(), "TablePath is not the chosen path");
      CheckShape(table);
      CheckAgainstModel(table, model);
    }
  }

  // A read error part-way: the reader reports it, and up to it the tables
  // are what the bytes before it give.
  const std::size_t failAt =
      size == 0 ? 0 : (static_cast<std::size_t>(data[0]) * 131 + size) % (size + 1);
  const std::span<const std::uint8_t> before = bytes.first(failAt);
  bool subBefore = false;
  for (const std::uint8_t b : before) subBefore = subBefore || b == 0x1A;
  const bool errorSeen = failAt < size && !subBefore;
  std::FILE* stream = OpenMemoryStream(bytes, failAt);
  CharTable table = PreviousTable();
  const TableFileRead read = ReadTableFile(stream, table);
  std::fclose(stream);
  if (IsUtf16File(before)) {
    Require(read == TableFileRead::kUtf16, "a UTF-16 file was not refused");
  } else {
    Require((read == TableFileRead::kReadError) == errorSeen,
            errorSeen ? "a read error was not reported" : "a good read failed");
    Require(read != TableFileRead::kUtf16, "a file was taken for UTF-16 text");
  }
  CheckShape(table);
  CheckAgainstModel(table, LoadModelTable(before));
  return 0;
}
