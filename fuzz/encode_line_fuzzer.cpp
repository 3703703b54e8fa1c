// Encodes arbitrary lines through a fixture table or an arbitrary one, into
// a small image, from an arbitrary write position against an arbitrary end
// offset, and compares every step with a plain reading of the encoding rules:
// the same bytes written at the same places, the same Log lines, the same
// result. Whatever the input, nothing outside the image is touched and no
// byte of it changes but those written from the start position on and the
// length byte.
//
// Input: byte 0 holds flags (bits 0-1 the table: demo, DTE, the bytes that
// follow, none; bit 2 the length byte anywhere in the image instead of just
// before the write position; bit 3 the length byte's starting value given);
// then 16-bit little-endian numbers: image size, write position, end offset,
// length byte position; one byte for the length byte's value; with an
// arbitrary table, two bytes of length and the table file; the rest are the
// lines, one per line feed, trimmed as the script reader gives them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fixtures.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_window.h"
#include "fuzz/insert_model.h"
#include "insert/line_encoder.h"
#include "insert/script_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  h4::fuzz::DemoTable();
  h4::fuzz::DteTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace h4;
  using namespace h4::fuzz;
  FuzzInput in(std::span(data, size));
  const unsigned flags = in.Byte();
  const std::size_t imageSize = 1 + in.U16() % 1024;
  const std::int32_t start = static_cast<std::int32_t>(in.U16() % (imageSize + 32)) - 16;
  const unsigned endField = in.U16();
  const std::int32_t endOffset =
      endField == 0xFFFF ? -1 : start + static_cast<std::int32_t>(endField % 600) - 16;
  const unsigned lengthField = in.U16();
  const unsigned lengthValue = in.Byte();
  CharTable table;
  switch (flags & 3) {
    case 0:
      table = DemoTable();
      break;
    case 1:
      table = DteTable();
      break;
    case 2:
      table = LoadTable(in.Take(in.U16()));
      break;
    default:
      break;
  }
  const EncodeIndex index(table);

  // The image: a pattern, so that every write shows.
  std::vector<std::uint8_t> image(imageSize);
  for (std::size_t i = 0; i < imageSize; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
  std::size_t lengthPos = lengthField % imageSize;
  if ((flags & 4) == 0 && start >= 1 && static_cast<std::size_t>(start) <= imageSize) {
    lengthPos = static_cast<std::size_t>(start - 1);
  }
  if ((flags & 8) != 0) image[lengthPos] = static_cast<std::uint8_t>(lengthValue);

  RomImage rom;
  LoadRom(rom, image);
  FuzzWindow window;
  std::int32_t WritePos = start;
  ModelImage model{image, false, std::nullopt, {}};
  ModelString string{start, lengthPos};

  const std::string_view text(reinterpret_cast<const char*>(in.Rest().data()), in.Rest().size());
  std::int64_t lineNumber = 0;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view line = TrimLine(text.substr(from, to - from));
    from = to + 1;
    ++lineNumber;
    if (line.empty()) continue;

    const int result = EncodeTextLine(line, rom, WritePos, rom.Buffers->RomData[lengthPos],
                                      lineNumber, endOffset, index, window);
    const int expected = ModelEncode(line, model, string, lineNumber, endOffset, table);
    const std::string where = "line " + std::to_string(lineNumber) + " " + Escaped(line);
    if (result != expected) {
      Fail(where + ": result " + std::to_string(result) + ", expected " + std::to_string(expected));
    }
    if (WritePos != string.writePos) {
      Fail(where + ": WritePos " + Hex(WritePos) + ", expected " + Hex(string.writePos));
    }
    if (window.log != model.log) Fail(where + ": the Log differs");
    if (rom.RomModified != model.modified) Fail(where + ": RomModified differs");
    if (rom.Buffers->RomData != model.data) {
      std::size_t k = 0;
      while (rom.Buffers->RomData[k] == model.data[k]) ++k;
      Fail(where + ": byte " + Hex(static_cast<std::int64_t>(k)) + " is " +
           Hex(rom.Buffers->RomData[k]) + ", expected " + Hex(model.data[k]));
    }
    if (result != 0) break;
  }

  // Only the bytes from the start position to WritePos, and the length
  // byte, may differ from the image before.
  Require(rom.Buffers->RomData.size() == imageSize &&
              rom.RomSize == static_cast<std::int32_t>(imageSize),
          "the image changed size");
  for (std::size_t i = 0; i < imageSize; ++i) {
    const bool written =
        static_cast<std::int64_t>(i) >= start && static_cast<std::int64_t>(i) < WritePos;
    if (!written && i != lengthPos && rom.Buffers->RomData[i] != image[i]) {
      Fail("byte " + Hex(static_cast<std::int64_t>(i)) + " changed outside the string");
    }
  }
  return 0;
}
