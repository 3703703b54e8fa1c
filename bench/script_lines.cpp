/*
 * Builds repeatable pseudo-random script text for the benchmarks: words and bracketed codes are
 * joined by spaces into lines until their summed length reaches the requested total.
 */
#include "script_lines.h"

#include <random>

namespace h4::bench {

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
  // The fixed seed restarts the same sequence on each call, so the lines for a smaller total are
  // the first lines of a larger one.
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
    // The target is a lower bound: at 39 of 40 characters, adding " the" ends the line at 43.
    while (line.size() < target) {
      if (!line.empty()) line += ' ';
      // Draws 0 to 11 of 0 to 99 pick a bracketed code, about 12 in 100.
      line += percent(rng) < 12 ? specials[special(rng)] : words[word(rng)];
    }
    total += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace h4::bench
