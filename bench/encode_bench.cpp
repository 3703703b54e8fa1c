// Speed of the line encoder on a long script text with a full table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/window_layer.h"
#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {
namespace {

// A window that nobody sees: the benchmark encodes only lines that fit.
class SilentWindow : public WindowLayer {
 public:
  std::optional<std::string> AskOpenFile(const FileDialogSetup&) override { return std::nullopt; }
  std::optional<std::vector<std::string>> AskOpenFiles(const FileDialogSetup&) override {
    return std::nullopt;
  }
  std::optional<std::string> AskSaveFile(const FileDialogSetup&) override { return std::nullopt; }
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void AppendLog(const std::string&) override { ++logLines; }
  void ReplaceText(const std::string&) override {}
  void CloseMainWindow() override {}
  int logLines = 0;
};

const char* const kMultiCharacter[] = {
    "th",     "he",     "in",    "er",     "an",     "re",     "on",     "at",      "en",
    "nd",     "ti",     "es",    "or",     "te",     "of",     "ed",     "is",      "it",
    "al",     "ar",     "st",    "to",     "nt",     "ng",     "se",     "ha",      "as",
    "ou",     "io",     "le",    "ve",     "co",     "me",     "de",     "hi",      "ri",
    "ro",     "ic",     "ne",    "ea",     "ra",     "ce",     "li",     "ch",      "ll",
    "be",     "ma",     "si",    "om",     "ur",     "the",    "and",    "ing",     "ion",
    "tio",    "ent",    "ati",   "for",    "her",    "ter",    "hat",    "tha",     "ere",
    "ate",    "his",    "con",   "res",    "ver",    "all",    "ons",    "nce",     "men",
    "ith",    "ted",    "ers",   "pro",    "thi",    "wit",    "are",    "ess",     "not",
    "ive",    "was",    "ect",   "rea",    "com",    "eve",    "per",    "int",     "est",
    "sta",    "cti",    "ica",   "ist",    "ear",    "ain",    "one",    "our",     "iti",
    "rat",    "e ",     " t",    "s ",     "d ",     " a",     "t ",     " o",      "n ",
    " w",     "y ",     "r ",    " s",     "[Hero]", "[Name]", "[Item]", "[Gold]",  "[Wait]",
    "[Line]", "[Page]", "[End]", "[Town]", "[King]", "[Ally]", "[Foe]",  "[Magic]", "[Spell]",
    "[Inn]",  "[Shop]",
};
static_assert(sizeof kMultiCharacter / sizeof kMultiCharacter[0] == 128);

// 128 single characters at 0x00 to 0x7F and 128 multi-character entries
// (some bracketed) at 0x80 to 0xFF: a full 256-entry table.
CharTable FullTable() {
  CharTable table;
  const std::string singles =
      " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'\"-:;()/&%+*=<>#@_~^|"
      "\xE0\xE1\xE2\xE4\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xC0\xC9\xC8\xC7\xD6\xDC"
      "\xDF\xF1\xD1\xBF\xA1\xB0\xAB\xBB\xA9\xAE\xB7\xB2\xB3\xB9\xBC\xBD\xBE";
  for (int i = 0; i < 0x80; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X=", i);
    ApplyTableLine(table,
                   std::string(line) + singles[static_cast<std::size_t>(i) % singles.size()]);
  }
  for (int i = 0; i < 0x80; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X=", 0x80 + i);
    ApplyTableLine(table, std::string(line) + kMultiCharacter[i]);
  }
  return table;
}

// Script text lines of 40 to 90 characters: English-like words, bracketed
// names in any letter case, raw codes.
std::vector<std::string> ScriptLines(std::size_t totalCharacters) {
  const char* const words[] = {
      "the",    "king",           "has",         "fallen",     "and",           "thine",
      "quest",  "begins",         "in",          "the",        "north",         "where",
      "ice",    "covers",         "every",       "stone",      "Welcome",       "to",
      "our",    "town,",          "traveler!",   "Thou",       "hast",          "found",
      "a",      "potion.",        "Rest",        "here",       "for",           "the",
      "night?", "Interesting...", "information", "protection", "international", "character"};
  const char* const specials[] = {"[Hero]", "[NAME]", "[item]", "[Gold]",
                                  "[$0A]",  "[$1b]",  "[Wait]"};
  std::mt19937 rng(4);
  std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
  std::uniform_int_distribution<std::size_t> special(0, std::size(specials) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> width(40, 90);
  std::vector<std::string> lines;
  std::size_t total = 0;
  while (total < totalCharacters) {
    std::string line;
    const std::size_t target = width(rng);
    while (line.size() < target) {
      if (!line.empty()) line += ' ';
      line += percent(rng) < 12 ? specials[special(rng)] : words[word(rng)];
    }
    total += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

void BM_EncodeTextLine(benchmark::State& state) {
  const CharTable table = FullTable();
  const EncodeIndex index(table);
  const std::vector<std::string> lines = ScriptLines(static_cast<std::size_t>(state.range(0)));
  std::int64_t characters = 0;
  for (const std::string& line : lines) characters += static_cast<std::int64_t>(line.size());

  RomImage rom;
  rom.RomPath = "bench.nes";
  rom.RomSize =
      static_cast<std::int32_t>(characters + 2 * static_cast<std::int64_t>(lines.size()) + 16);
  rom.Buffers.emplace();
  rom.Buffers->RomData.assign(static_cast<std::size_t>(rom.RomSize), 0);
  const std::int32_t EndOffset = rom.RomSize;
  SilentWindow window;

  for (auto _ : state) {
    std::int32_t WritePos = 0;
    for (const std::string& line : lines) {
      // One string per line, as a .TEXT line would open it.
      std::uint8_t& LengthByte = rom.Buffers->RomData[static_cast<std::size_t>(WritePos)];
      LengthByte = 0;
      ++WritePos;
      if (EncodeTextLine(line, rom, WritePos, LengthByte, 1, EndOffset, index, window) != 0) {
        state.SkipWithError("a line did not encode");
        return;
      }
    }
    benchmark::DoNotOptimize(rom.Buffers->RomData.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * characters);
  state.SetComplexityN(characters);
}
BENCHMARK(BM_EncodeTextLine)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 4 << 20)
    ->Complexity(benchmark::oN);

// Building the index happens once per insertion.
void BM_BuildEncodeIndex(benchmark::State& state) {
  const CharTable table = FullTable();
  for (auto _ : state) {
    const EncodeIndex index(table);
    benchmark::DoNotOptimize(&index);
  }
}
BENCHMARK(BM_BuildEncodeIndex);

}  // namespace
}  // namespace h4
