#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// One string of a script that is not translated yet.
struct UntranslatedString {
  // Its number, from 1, in the order of the script's .TEXT lines.
  int number = 0;
  // The line of its .TEXT line, as an editor counts them (line feeds from 1).
  std::int64_t line = 0;
  // The first text line of its block as the script holds it, trimmed; empty
  // for an empty block.
  std::string firstText;
  // The original's text, the string the image holds in its place decoded
  // through the table ("[$HH]" for a code without text); empty when the
  // block has no string of the image or no table was given.
  std::string originalText;

  friend bool operator==(const UntranslatedString&, const UntranslatedString&) = default;
};

// How far the translation of a script has come.
struct TranslationProgress {
  // The script's strings: one for each .TEXT block, except those whose
  // original (the string the image holds in their place) is empty, which
  // are not counted at all (neither here nor in `untranslated`).
  int strings = 0;
  // Those whose block is not empty and encodes to other bytes than the
  // string the image holds in their place, and those marked done (kDoneMark
  // of script_strings.h, a comment line directly above the .TEXT line).
  int translated = 0;
  // The others, in order.
  std::vector<UntranslatedString> untranslated;

  friend bool operator==(const TranslationProgress&, const TranslationProgress&) = default;
};

// Measures `script` against `image`, the image's bytes as they were loaded
// (before any insertion changed them), through the table `index` was built
// from. Each block is encoded as the insertion encodes it (a character
// without a match gives no byte) and compared with the string that the image
// holds in its place: the strings lie back to back from the .START-TEXT in
// force at the block's .TEXT line up to .END-TEXT - 1, and the n-th block
// after a .START-TEXT stands for the n-th string from there (for a template,
// the string at its label's address). A block the image has no string for
// counts as translated when it is not empty; a block whose image string is
// empty (a length byte of 0) is left out of the count. Nothing is written or
// logged.
// With `table`, each string not translated yet gets its originalText.
TranslationProgress MeasureTranslation(std::span<const std::uint8_t> image,
                                       const EncodeIndex& index, std::string_view script,
                                       const CharTable* table = nullptr);

// The same for the script file at `path`, read as the insertion reads it;
// nullopt when it cannot be opened or read.
std::optional<TranslationProgress> MeasureTranslationFile(std::span<const std::uint8_t> image,
                                                          const EncodeIndex& index,
                                                          const std::string& path,
                                                          const CharTable* table = nullptr);

// What a list of strings not yet translated shows for `string`: its
// original's text, else its block's first line, else "(empty)".
std::string UntranslatedShownText(const UntranslatedString& string);

// The progress of `text` (a script's bytes, as they would be saved) against
// `rom` as it was loaded, before any insertion changed it, as the window and
// the page show it beside the room meter: nullopt without an image or a
// table, or when the bytes as loaded were never recorded. It reads the
// loaded bytes it needs through the image's record (LoadedBytes::LoadedAt),
// never copying or checksumming the whole image. This is the one place of the
// rule that nothing is counted without a table: `index` is `table`'s, and
// may be null only while no table is loaded (TablePath empty).
std::optional<TranslationProgress> MeasureLoadedTranslation(const RomImage& rom,
                                                            const CharTable& table,
                                                            const EncodeIndex* index,
                                                            std::string_view text);

// Adds the progress of one more script file of the same insertion: both
// counts add up, and the untranslated strings of `more` follow.
void AddProgress(TranslationProgress& total, const TranslationProgress& more);

// "Translated: 3 of 30 strings" ("of 1 string" for a single one).
std::string TranslationProgressText(const TranslationProgress& progress);

}  // namespace h4
