// Reads arbitrary bytes as a text file, whole and with a read error injected
// part-way, and checks every piece against the rules for text files.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/text_line_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "fuzz/text_file_model.h"

namespace h4::fuzz {
namespace {

struct ReadResult {
  std::vector<ModelPiece> pieces;
  bool failed = false;
};

ReadResult ReadAll(std::span<const std::uint8_t> bytes, std::size_t failAt) {
  std::FILE* file = OpenMemoryStream(bytes, failAt);
  ReadResult result;
  {
    TextLineReader reader(file);
    TextPiece piece;
    while (reader.Next(piece)) {
      result.pieces.push_back({piece.text, piece.lineFeed, piece.lineGoesOn});
    }
    // The end stays the end.
    Require(!reader.Next(piece) && piece.text.empty(), "a read after the end gave a piece");
    result.failed = reader.Failed();
  }
  std::fclose(file);
  return result;
}

void CheckPieces(const std::vector<ModelPiece>& pieces, std::span<const std::uint8_t> bytes) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const ModelPiece& p = pieces[i];
    const auto fail = [&](const char* what) {
      Fail("piece " + std::to_string(i) + " " + Escaped(p.text) + ": " + what);
    };
    if (p.text.size() > TextLineReader::kMaxRead) fail("longer than 254 characters");
    if (p.lineFeed && p.text.size() >= TextLineReader::kMaxRead) {
      fail("with its line feed it takes more than 254 characters");
    }
    if (p.text.find_first_of("\r\n\x1A") != std::string::npos) fail("holds a CR, LF or 0x1A");
    // Only the last read may stop short of both a line feed and 254 characters.
    if (!p.lineFeed && p.text.size() != TextLineReader::kMaxRead && i + 1 != pieces.size()) {
      fail("stopped early");
    }
    // A line goes on only after a full read, into a piece that begins with
    // one of its characters; otherwise a full read is followed by the empty
    // piece of its line feed, or by nothing.
    if (p.lineGoesOn && (p.lineFeed || p.text.size() != TextLineReader::kMaxRead)) {
      fail("goes on though it is no full read");
    }
    if (p.lineGoesOn && (i + 1 == pieces.size() || pieces[i + 1].text.empty())) {
      fail("goes on, but no character of its line follows");
    }
    if (!p.lineGoesOn && !p.lineFeed && p.text.size() == TextLineReader::kMaxRead &&
        i + 1 != pieces.size() && !(pieces[i + 1].text.empty() && pieces[i + 1].lineFeed)) {
      fail("ends its line, but a character of it follows");
    }
    joined += p.text;
    if (p.lineFeed) joined += '\n';
  }
  Require(joined == CleanText(bytes),
          "the pieces do not join up to the file without CRs up to its first 0x1A");
}

std::size_t Mix(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

}  // namespace
}  // namespace h4::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace h4::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);

  const ReadResult whole = ReadAll(bytes, size);
  Require(!whole.failed, "a read error was reported without one");
  CheckPieces(whole.pieces, bytes);
  Require(whole.pieces == SplitTextFile(bytes), "the pieces differ from a plain reading");

  // The same file on a disk that fails at some offset: everything before it
  // is read as usual, and the error is reported unless a 0x1A ended the file
  // first.
  const std::size_t failAt = Mix(bytes) % (size + 1);
  const std::span<const std::uint8_t> before = bytes.first(failAt);
  const ReadResult broken = ReadAll(bytes, failAt);
  CheckPieces(broken.pieces, before);
  bool subBefore = false;
  for (const std::uint8_t b : before) subBefore = subBefore || b == 0x1A;
  if (broken.failed != (failAt < size && !subBefore)) {
    Fail("read error at " + Hex(static_cast<std::int64_t>(failAt)) +
         (broken.failed ? " reported though the file had ended" : " not reported"));
  }
  return 0;
}
