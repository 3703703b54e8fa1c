// Decodes arbitrary images of arbitrary size, with no table, a fixture table
// or an arbitrary one. An image too small for the text bank must be refused
// with its Log line and nothing touched; any other gives the template that a
// plain reading of the layout gives, leaves the image alone, and reads back
// through the script reader as exactly its directives, pointers, labels and
// empty blocks.
//
// Input: byte 0 holds flags (bits 0-1 the image size: 0 the rest of the
// input as it is, 1 exactly 0x30010 bytes, 2 larger by 1 + the next two
// bytes, 3 smaller by 1 + the next two bytes; bits 2-3 the table: none, the
// demo table, the DTE table, or the bytes that follow; bit 4 RomModified);
// bytes 1-2 a 16-bit count (little-endian); with an arbitrary table, two
// bytes of length and the table file itself; then the image's bytes, which
// for size choices 1 to 3 overlay a patterned image from the pointer list on.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/decode_command.h"
#include "decode/script_template.h"
#include "fuzz/fixtures.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_window.h"
#include "fuzz/memory_file.h"
#include "insert/script_reader.h"
#include "rom/text_bank.h"

namespace h4::fuzz {
namespace {

struct Input {
  std::vector<std::uint8_t> image;
  CharTable table;
  bool modified = false;
};

// Fills `input` (kept across runs, so its image buffer is reused).
void Parse(std::span<const std::uint8_t> data, Input& input) {
  FuzzInput in(data);
  const unsigned flags = in.Byte();
  const std::size_t count = in.U16();

  input.table = CharTable();
  input.modified = (flags & 0x10) != 0;
  switch ((flags >> 2) & 3) {
    case 0:
      break;
    case 1:
      input.table = DemoTable();
      break;
    case 2:
      input.table = DteTable();
      break;
    default:
      input.table = LoadTable(in.Take(in.U16()));
      break;
  }

  const std::size_t full = MinimumRomSize;
  const std::span<const std::uint8_t> bytes = in.Rest();
  switch (flags & 3) {
    case 0:
      input.image.assign(bytes.begin(), bytes.end());
      return;
    case 1:
      input.image.resize(full);
      break;
    case 2:
      input.image.resize(full + 1 + count);
      break;
    default:
      input.image.resize(full - 1 - std::min(count, full - 1));
      break;
  }
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> bytes(MinimumRomSize + 0x10000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
  }();
  std::copy_n(pattern.begin(), input.image.size(), input.image.begin());
  for (std::size_t i = 0; i < bytes.size() && PointerListOffset + i < input.image.size(); ++i) {
    input.image[PointerListOffset + i] = bytes[i];
  }
}

// One line of a script that matters to the insertion: everything but empty
// lines and comments.
struct Significant {
  LineKind kind;
  std::int32_t value;
  std::string name;
  bool operator==(const Significant&) const = default;
};

std::string Hex8(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The template by a plain reading of the layout, and the significant lines
// it must read back as.
struct ModelTemplate {
  std::string text;
  std::vector<Significant> lines;
};

ModelTemplate BuildModel(const std::vector<std::uint8_t>& image, const CharTable& table) {
  ModelTemplate model;
  model.text =
      ".START-TEXT = $0x2F07D\r\n.END-TEXT   = $0x2FC50\r\n\r\n;-------------------------;\r\n"
      "; Text block Pointer List ;\r\n;-------------------------;\r\n.PTRLIST = $2F067\r\n{\r\n";
  model.lines = {{LineKind::kStartText, 0x2F07D, ""},
                 {LineKind::kEndText, 0x2FC50, ""},
                 {LineKind::kPtrList, 0x2F067, ""}};
  std::vector<bool> target(0x10000, false);
  for (unsigned n = 0; n < 11; ++n) {
    const unsigned p = image[0x2F067 + 2 * n] | image[0x2F068 + 2 * n] << 8;
    model.text += ".POINTER _Label_" + Hex8(p) + "\r\n";
    model.lines.push_back({LineKind::kPointer, 0, "_Label_" + Hex8(p)});
    target[p] = true;
  }
  model.text += "}\r\n\r\n\r\n";
  // CPU address a is file offset a - 0x8000 + 0x2C010.
  const auto at = [&](unsigned a) { return image[a - 0x8000 + 0x2C010]; };
  for (unsigned a = 0xB06D; a < 0xBC40;) {
    if (target[a]) {
      model.text +=
          "\r\n;#######################;\r\n; Declared List pointer ;\r\n"
          ";#######################;\r\n_Label_" +
          Hex8(a) + ":\r\n";
      model.lines.push_back({LineKind::kLabel, 0, "_Label_" + Hex8(a)});
    }
    const unsigned length = at(a);
    model.text += "; [" + Hex8(a) + "], Length: " + std::to_string(length) + "\r\n; ";
    for (unsigned k = 1; k <= length; ++k) {
      const std::string& entry = table.DecodeTable[at(a + k)];
      model.text += entry.empty() ? "[$" + Hex2(at(a + k)) + "]" : entry;
    }
    model.text += "\r\n.TEXT\r\n\r\n.ENDT\r\n\r\n\r\n";
    model.lines.push_back({LineKind::kText, 0, ""});
    model.lines.push_back({LineKind::kEndt, 0, ""});
    a += 1 + length;
  }
  return model;
}

// Reads `text` as a script, moving in and out of blocks as the insertion
// does, and returns its significant lines.
std::vector<Significant> ReadBack(const std::string& text) {
  std::FILE* stream =
      OpenMemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  std::vector<Significant> lines;
  {
    ScriptReader reader(stream);
    ScriptLine line;
    BlockState block = BlockState::kOutside;
    std::int64_t expectedNumber = 1;
    while (reader.Next(block, line)) {
      if (line.lineNumber != expectedNumber++) Fail("line numbers are not consecutive");
      if (line.kind == LineKind::kText) block = BlockState::kInside;
      if (line.kind == LineKind::kEndt) block = BlockState::kOutside;
      if (line.kind == LineKind::kEmpty || line.kind == LineKind::kComment) continue;
      lines.push_back({line.kind, line.value, line.name});
      if (line.kind == LineKind::kTextLine) {
        Fail("line " + std::to_string(line.lineNumber) +
             " of the template reads as text: " + Escaped(line.text));
      }
    }
    Require(!reader.Failed(), "reading the template back failed");
  }
  std::fclose(stream);
  return lines;
}

std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::size_t k = 0;
  while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
  const std::size_t from = k < 40 ? 0 : k - 40;
  return "differs at byte " + std::to_string(k) + ": " + Escaped(got.substr(from, 80)) +
         ", expected " + Escaped(expected.substr(from, 80));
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
  static Input input;
  Parse(std::span(data, size), input);

  static RomImage rom;
  LoadRom(rom, input.image);
  rom.RomModified = input.modified;
  const bool small = input.image.size() < static_cast<std::size_t>(MinimumRomSize);
  std::optional<RomBuffers> before;
  if (small) before = *rom.Buffers;
  FuzzWindow window;
  const std::optional<std::string> text = DecodeTextCommand(rom, input.table, window);

  Require(rom.RomSize == static_cast<std::int32_t>(input.image.size()), "RomSize changed");
  Require(rom.RomModified == input.modified, "RomModified changed");
  Require(rom.Buffers->RomData == input.image, "the image changed");

  if (small) {
    Require(
        window.log == std::vector<std::string>{"Error: ROM file too small to hold the text bank."},
        "a small image was not refused with its one Log line");
    Require(!text.has_value(), "a small image was decoded");
    Require(
        rom.Buffers->CpuView == before->CpuView && rom.Buffers->TargetMarks == before->TargetMarks,
        "a small image changed the work buffers");
    return 0;
  }

  Require(window.log.empty(), "decoding logged a line");
  Require(text.has_value(), "decoding gave no script");
  const ModelTemplate model = BuildModel(input.image, input.table);
  if (*text != model.text) Fail("the template " + FirstDifference(*text, model.text));
  Require(ReadBack(*text) == model.lines,
          "the template does not read back as its directives, pointers, labels and blocks");

  // A second run, after the first filled the work buffers, gives the same.
  Require(BuildScriptTemplate(rom, input.table) == model.text, "a second decoding differs");
  return 0;
}
