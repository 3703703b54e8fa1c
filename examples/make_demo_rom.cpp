// Writes the demo cartridge image: a 256 KiB iNES file (MMC1) whose bank 11
// holds a short original English script in the text bank layout of Halcyra 4
// (a list of eleven pointers, then length-prefixed strings filling the text
// region), encoded with examples/demo.tbl, and whose last bank holds the
// program of cart/demo.s, which boots and shows the pointed strings one
// after the other. Everything else is filler.
//
// Usage: h4demo OUT.nes

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 0x10;
constexpr std::size_t kBankSize = 0x4000;
constexpr std::size_t kBankCount = 16;
constexpr std::size_t kTextBankOffset = 0x2C010;
constexpr std::size_t kPointerListOffset = 0x2F067;
constexpr std::size_t kTextStart = 0x2F07D;
constexpr std::size_t kTextEnd = 0x2FC50;
constexpr std::size_t kPointerCount = 11;
// The bank the MMC1 keeps at 0xC000 after power-up: the program's.
constexpr std::size_t kProgramBankOffset = kHeaderSize + (kBankCount - 1) * kBankSize;

#ifdef H4_DEMO_PROGRAM
// The program bank as ld65 linked it (cart/program.cfg).
constexpr std::uint8_t kProgram[] = {
#include "demo_program.inc"
};
static_assert(sizeof(kProgram) == kBankSize, "the program fills its bank");
#endif

struct DemoString {
  std::string_view text;
  bool pointed;  // one of the eleven pointers holds its address
};

// Eleven of these are pointer targets; the others are reached only by
// walking on from the string before, as in the game.
constexpr std::array<DemoString, 19> kScript = {{
    {"Welcome to Halcyra, [Hero].", true},
    {"The harbour gate opens at dawn.", false},
    {"Buy", true},
    {"Sell", true},
    {"Leave", true},
    {"You have [Gold] gold pieces.", true},
    {"Thank you, come again!", false},
    {"The lighthouse keeper is asleep.", true},
    {"A cold wind blows in from the north.", false},
    {"Your party rests at the inn.", true},
    {"", true},
    {"Nothing here.", false},
    {"[Hero] found a silver key!", true},
    {"The door is locked.", true},
    {"Save your journey?", true},
    {"Yes", false},
    {"No", false},
    {"The tide is turning. Hurry, [Hero]!", false},
    {"Fin.", false},
}};

// The multi-character entries of demo.tbl, in index order: the first that
// matches wins, as it does when a script is inserted.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 11> kLongEntries = {{
    {0x80, "the"},
    {0x81, "th"},
    {0x82, "he"},
    {0x83, "in"},
    {0x84, "er"},
    {0x85, "ou"},
    {0x86, "an"},
    {0x87, ". "},
    {0x88, ", "},
    {0x90, "[Hero]"},
    {0x91, "[Gold]"},
}};

std::vector<std::uint8_t> Encode(std::string_view text) {
  std::vector<std::uint8_t> codes;
  std::size_t p = 0;
  while (p < text.size()) {
    bool matched = false;
    for (const auto& [code, entry] : kLongEntries) {
      if (text.substr(p).starts_with(entry)) {
        codes.push_back(code);
        p += entry.size();
        matched = true;
        break;
      }
    }
    if (!matched) codes.push_back(static_cast<std::uint8_t>(text[p++]));  // ASCII codes
  }
  return codes;
}

std::uint16_t CpuAddress(std::size_t fileOffset) {
  return static_cast<std::uint16_t>(fileOffset - kTextBankOffset + 0x8000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: h4demo OUT.nes\n");
    return 2;
  }

  std::vector<std::uint8_t> image(kHeaderSize + kBankCount * kBankSize, 0xFF);
  const std::array<std::uint8_t, 16> header = {'N', 'E', 'S', 0x1A, kBankCount, 0, 0x10, 0};
  std::copy(header.begin(), header.end(), image.begin());

  std::size_t at = kTextStart;
  std::size_t pointer = 0;
  for (const DemoString& s : kScript) {
    const std::vector<std::uint8_t> codes = Encode(s.text);
    if (s.pointed) {
      const std::uint16_t address = CpuAddress(at);
      image[kPointerListOffset + 2 * pointer] = static_cast<std::uint8_t>(address);
      image[kPointerListOffset + 2 * pointer + 1] = static_cast<std::uint8_t>(address >> 8);
      ++pointer;
    }
    image[at++] = static_cast<std::uint8_t>(codes.size());
    for (std::uint8_t c : codes) image[at++] = c;
  }
  if (pointer != kPointerCount) {
    std::fprintf(stderr, "h4demo: the script must have %zu pointed strings\n", kPointerCount);
    return 1;
  }
  // The rest of the region is free space: strings of dashes, ending exactly
  // where the region ends, as the game's region ends with its last string.
  // A translation takes its room from them (dashes, unlike blanks, show as
  // plain text in a pre-filled script, where a blank at either end of a line
  // has to be written [$20]).
  while (at < kTextEnd) {
    const std::size_t length = std::min<std::size_t>(255, kTextEnd - at - 1);
    image[at++] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) image[at++] = '-';
  }

#ifdef H4_DEMO_PROGRAM
  std::copy(std::begin(kProgram), std::end(kProgram), image.begin() + kProgramBankOffset);
#endif

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "h4demo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
