// Inserts arbitrary script files into a patterned image with a fixture table
// or an arbitrary one, through the Insert TEXT data to ROM command, and
// compares the outcome with a plain reading of the insertion rules: the same
// image bytes, the same Log, the same RomModified and pointer list offset.
// Apart from that model it checks, on the program alone, that the image never
// changes size, that a failed file leaves the image exactly as the files
// before it left it, and that no byte changes outside the regions the
// scripts declared and their pointer slots.
//
// Input: byte 0 holds flags (bits 0-1 the image size: 0x30010, 0x40010,
// 0x2F100, or 0x100 and more; bits 2-3 the table: the demo table, the DTE
// table, the bytes that follow, the demo table; bit 4 a pointer list offset
// left by an earlier insertion; bit 5 RomModified); bytes 1-2 a 16-bit
// little-endian count for the small size; with an arbitrary table, two bytes
// of length and the table file; then the script files, separated by lines
// "%%file%%" (at most four files).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fixtures.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_window.h"
#include "fuzz/insert_model.h"
#include "fuzz/memory_file.h"
#include "fuzz/script_model.h"
#include "insert/insert_command.h"

namespace h4::fuzz {
namespace {

constexpr std::string_view kFileSeparator = "\n%%file%%\n";
constexpr std::size_t kMaxFiles = 4;
constexpr char kUndone[] = "       Changes from this file were undone.";

struct Input {
  std::size_t imageSize = 0;
  CharTable table;
  std::optional<std::int32_t> ptrList;
  bool modified = false;
  std::vector<std::span<const std::uint8_t>> files;
};

Input Parse(std::span<const std::uint8_t> data) {
  FuzzInput in(data);
  const unsigned flags = in.Byte();
  const std::size_t count = in.U16();

  Input input;
  static constexpr std::size_t kSizes[] = {0x30010, 0x40010, 0x2F100};
  input.imageSize = (flags & 3) == 3 ? 0x100 + count % 0x1000 : kSizes[flags & 3];
  switch ((flags >> 2) & 3) {
    case 1:
      input.table = DteTable();
      break;
    case 2:
      input.table = LoadTable(in.Take(in.U16()));
      break;
    default:
      input.table = DemoTable();
      break;
  }
  // A loaded table has a path; the command then asks for none.
  input.table.TablePath = "/fuzz/table.tbl";
  if ((flags & 0x10) != 0) input.ptrList = 0x2F067;
  input.modified = (flags & 0x20) != 0;

  const std::span<const std::uint8_t> bytes = in.Rest();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t from = 0;
  while (input.files.size() + 1 < kMaxFiles) {
    const std::size_t separator = text.find(kFileSeparator, from);
    if (separator == std::string_view::npos) break;
    input.files.push_back(bytes.subspan(from, separator - from));
    from = separator + kFileSeparator.size();
  }
  input.files.push_back(bytes.subspan(from));
  return input;
}

const std::vector<std::uint8_t>& Pattern(std::size_t size) {
  static std::vector<std::uint8_t> pattern;
  if (pattern.size() != size) {
    pattern.resize(size);
    for (std::size_t i = 0; i < size; ++i) pattern[i] = static_cast<std::uint8_t>(i * 29 + 11);
  }
  return pattern;
}

struct Outcome {
  std::vector<std::string> log;
};

// Runs the command on `rom` (loaded afresh with the pattern) with the first
// `fileCount` files.
Outcome RunCommand(RomImage& rom, const Input& input, std::size_t fileCount,
                   std::optional<std::int32_t>& ptrList,
                   const std::vector<std::unique_ptr<MemoryFile>>& files) {
  LoadRom(rom, Pattern(input.imageSize));
  rom.RomModified = input.modified;
  CharTable table = input.table;
  FuzzWindow window;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < fileCount; ++i) paths.push_back(files[i]->path());
  window.openManyAnswers.push_back(paths);
  // What it did is told by the Log lines, checked below.
  static_cast<void>(InsertTextCommand(rom, table, ptrList, window));
  Require(window.openManyAnswers.empty(), "the command did not ask for the script files");
  // The rules' own lines; the warnings after them have their own tests.
  Outcome outcome;
  for (const std::string& line : window.log) {
    if (!line.starts_with("Warning: ")) outcome.log.push_back(line);
  }
  return outcome;
}

}  // namespace
}  // namespace h4::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  h4::fuzz::DemoTable();
  h4::fuzz::DteTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace h4;
  using namespace h4::fuzz;
  const Input input = Parse(std::span(data, size));
  std::vector<std::unique_ptr<MemoryFile>> files;
  for (const std::span<const std::uint8_t> file : input.files) {
    files.push_back(std::make_unique<MemoryFile>(file));
  }
  const std::vector<std::uint8_t>& original = Pattern(input.imageSize);

  static RomImage rom;
  std::optional<std::int32_t> ptrList = input.ptrList;
  const Outcome outcome = RunCommand(rom, input, files.size(), ptrList, files);
  const std::vector<std::uint8_t>& result = rom.Buffers->RomData;

  // The image never changes size.
  Require(
      result.size() == input.imageSize && rom.RomSize == static_cast<std::int32_t>(input.imageSize),
      "the image changed size");

  // The same outcome as the plain reading of the rules.
  ModelImage model{original, input.modified, input.ptrList, {}};
  std::vector<ModelScriptFile> modelFiles;
  for (std::size_t i = 0; i < files.size(); ++i)
    modelFiles.push_back({files[i]->path(), input.files[i]});
  const std::size_t through = ModelInsert(model, input.table, modelFiles);
  if (outcome.log != model.log) {
    std::size_t k = 0;
    while (k < outcome.log.size() && k < model.log.size() && outcome.log[k] == model.log[k]) ++k;
    Fail("Log line " + std::to_string(k) + " is " +
         (k < outcome.log.size() ? Escaped(outcome.log[k]) : std::string("missing")) +
         ", expected " + (k < model.log.size() ? Escaped(model.log[k]) : std::string("none")));
  }
  if (result != model.data) {
    std::size_t k = 0;
    while (result[k] == model.data[k]) ++k;
    Fail("image byte " + Hex(static_cast<std::int64_t>(k)) + " is " + Hex(result[k]) +
         ", expected " + Hex(model.data[k]));
  }
  Require(rom.RomModified == model.modified, "RomModified differs from the rules");
  Require(ptrList == model.ptrList, "the pointer list offset differs from the rules");

  // A failed file leaves the image as the files before it left it: the
  // command run on those files alone gives the same image.
  const bool failed =
      std::find(outcome.log.begin(), outcome.log.end(), kUndone) != outcome.log.end();
  if (failed) {
    static RomImage earlier;
    std::optional<std::int32_t> earlierPtrList = input.ptrList;
    if (through == 0) {
      LoadRom(earlier, original);
      earlier.RomModified = input.modified;
    } else {
      RunCommand(earlier, input, through, earlierPtrList, files);
    }
    Require(earlier.Buffers->RomData == result, "a failed file did not leave the image as it was");
    Require(earlier.RomModified == rom.RomModified, "a failed file changed RomModified");
  }

  // No byte changes outside the declared regions and the pointer slots: from
  // the lowest .START-TEXT value to one before the highest .END-TEXT value,
  // and the slots of as many pointers as a file declares from each pointer
  // list offset.
  std::int64_t lowestStart = INT64_MAX;
  std::int64_t highestEnd = INT64_MIN;
  std::vector<std::int64_t> lists;
  if (input.ptrList) lists.push_back(*input.ptrList);
  std::int64_t mostPointers = 0;
  for (const std::span<const std::uint8_t> file : input.files) {
    std::int64_t pointers = 0;
    for (const ModelLine& line : ModelScriptLines(file)) {
      const ClassifiedLine& c = line.classified;
      if (c.kind == LineKind::kStartText)
        lowestStart = std::min<std::int64_t>(lowestStart, c.value);
      if (c.kind == LineKind::kEndText) highestEnd = std::max<std::int64_t>(highestEnd, c.value);
      if (c.kind == LineKind::kPtrList) lists.push_back(c.value);
      if (c.kind == LineKind::kPointer) ++pointers;
    }
    mostPointers = std::max(mostPointers, pointers);
  }
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] == original[i]) continue;
    const auto offset = static_cast<std::int64_t>(i);
    bool allowed = offset >= lowestStart && offset + 1 < highestEnd;
    for (const std::int64_t list : lists) {
      allowed = allowed || (offset >= list && offset < list + 2 * mostPointers);
    }
    if (!allowed) Fail("byte " + Hex(offset) + " changed outside every declared region and slot");
  }
  return 0;
}
