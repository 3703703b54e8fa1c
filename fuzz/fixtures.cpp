/*
 * Supplies the fuzz targets with loaded images and character tables. Table bytes from any source
 * go through a memory stream into the program's own table reader, so a fixture and an arbitrary
 * table are parsed alike. The two fixture tables are read from the source tree once and shared by
 * reference afterwards.
 */
#include "fuzz/fixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"

namespace h4::fuzz {

void LoadRom(RomImage& rom, std::span<const std::uint8_t> image, std::uint8_t junk) {
  rom = LoadedRomImage(std::vector<std::uint8_t>(image.begin(), image.end()), "/fuzz/image.nes");
  std::fill(rom.Buffers->CpuView.begin(), rom.Buffers->CpuView.end(), junk);
  std::fill(rom.Buffers->TargetMarks.begin(), rom.Buffers->TargetMarks.end(), junk);
}

std::string ReadSourceFile(const std::string& relativePath) {
  const std::string path = std::string(H4_SOURCE_DIR) + "/" + relativePath;
  // Binary mode keeps line ends and high bytes as stored, so the table reader sees the file
  // unaltered.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read the fixture " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CharTable LoadTable(std::span<const std::uint8_t> bytes) {
  std::FILE* stream = OpenMemoryStream(bytes);
  CharTable table;
  const TableFileRead read = ReadTableFile(stream, table);
  std::fclose(stream);
  Require(read != TableFileRead::kReadError, "a table in memory failed to read");
  // Bytes that begin like UTF-16 text are refused unread, leaving no entry:
  // an empty table, which the targets take like any other.
  return table;
}

namespace {

CharTable LoadFixtureTable(const std::string& relativePath) {
  const std::string text = ReadSourceFile(relativePath);
  CharTable table =
      LoadTable(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // LoadTable leaves the path empty; a fixture gets its relative path, not the full one that was
  // opened.
  table.TablePath = relativePath;
  return table;
}

}  // namespace

const CharTable& DemoTable() {
  // Loaded on the first call, which LLVMFuzzerInitialize makes before any input runs.
  static const CharTable table = LoadFixtureTable("examples/demo.tbl");
  return table;
}

const CharTable& DteTable() {
  static const CharTable table = LoadFixtureTable("tests/data/nes-dte.tbl");
  return table;
}

}  // namespace h4::fuzz
