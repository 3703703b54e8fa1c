/*
 * Builds the benchmarks' table by passing 256 generated lines of the form HH=text to
 * ApplyTableLine. Codes below 0x80 take their text from a string of single characters, the rest
 * from kMultiCharacter. Nothing is random or read from disk, so each call feeds in the same lines.
 */
#include "full_table.h"

#include <cstdio>
#include <string>

namespace h4::bench {

namespace {

// Position sets the code: entry i goes to 0x80 + i, so "th" is 0x80 and "he" 0x81. Spaces inside
// the quotes are part of the entry.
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
// The second loop in FullTable reads exactly 0x80 entries; a shorter array would be read past its
// end.
static_assert(sizeof kMultiCharacter / sizeof kMultiCharacter[0] == 128);

}  // namespace

CharTable FullTable() {
  CharTable table;
  // The accented characters are single bytes, not UTF-8, so that indexing by byte picks a whole
  // character.
  const std::string singles =
      " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'\"-:;()/&%+*=<>#@_~^|"
      "\xE0\xE1\xE2\xE4\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF6\xF9\xFB\xFC\xC0\xC9\xC8\xC7\xD6\xDC"
      "\xDF\xF1\xD1\xBF\xA1\xB0\xAB\xBB\xA9\xAE\xB7\xB2\xB3\xB9\xBC\xBD\xBE";
  for (int i = 0; i < 0x80; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X=", i);
    // The string holds 127 bytes, so the remainder wraps once: code 0x7F gets the space, as 0x00
    // does.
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

}  // namespace h4::bench
