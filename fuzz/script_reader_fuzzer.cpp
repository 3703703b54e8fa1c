// Reads arbitrary bytes as a script, moving in and out of text blocks as the
// insertion does, and compares every line with a plain reading of the script
// format: its number, its trimmed text, its kind and its argument (number
// literals included), and the rule that the rest of a long comment line
// stays a comment. The same bytes read from memory give the very same lines,
// with the same places (line by line feeds, column).

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "fuzz/script_model.h"
#include "insert/script_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace h4;
  using namespace h4::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const std::vector<ModelLine> expected = ModelScriptLines(bytes);

  std::FILE* stream = OpenMemoryStream(bytes);
  {
    ScriptReader reader(stream);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptReader memory(text);
    ScriptLine line;
    ScriptLine fromMemory;
    BlockState block = BlockState::kOutside;
    std::size_t count = 0;
    std::int64_t lastLine = 1;
    while (reader.Next(block, line)) {
      if (!memory.Next(block, fromMemory)) Fail("the text in memory ended sooner");
      if (fromMemory.lineNumber != line.lineNumber || fromMemory.text != line.text ||
          fromMemory.kind != line.kind || fromMemory.value != line.value ||
          fromMemory.name != line.name || fromMemory.fileLine != line.fileLine ||
          fromMemory.column != line.column) {
        Fail("line " + std::to_string(line.lineNumber) + " reads otherwise from memory");
      }
      if (line.fileLine < lastLine || line.column < 1) Fail("line or column out of order");
      lastLine = line.fileLine;
      if (count >= expected.size()) Fail("more lines than reads of the file");
      const ModelLine& model = expected[count++];
      const auto fail = [&](const std::string& what) {
        Fail("line " + std::to_string(count) + " " + Escaped(model.text) + ": " + what);
      };
      if (line.lineNumber != model.lineNumber) fail("wrong line number");
      if (line.text != model.text) fail("trimmed to " + Escaped(line.text));
      if (line.kind != model.classified.kind) {
        fail("kind " + std::to_string(static_cast<int>(line.kind)) + ", expected " +
             std::to_string(static_cast<int>(model.classified.kind)));
      }
      if (line.value != model.classified.value) {
        fail("value " + Hex(line.value) + ", expected " + Hex(model.classified.value));
      }
      if (line.name != model.classified.name) {
        fail("name " + Escaped(line.name) + ", expected " + Escaped(model.classified.name));
      }
      if (line.kind == LineKind::kText) block = BlockState::kInside;
      if (line.kind == LineKind::kEndt) block = BlockState::kOutside;
    }
    Require(count == expected.size(), "fewer lines than reads of the file");
    Require(!memory.Next(block, fromMemory), "the text in memory has more lines");
    Require(!reader.Failed(), "a read error was reported without one");
  }
  std::fclose(stream);
  return 0;
}
