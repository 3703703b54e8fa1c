/*
 * Gives the view's text and the window's image to the shared progress measurement, after turning
 * the text into the same bytes the room meter uses.
 */
#include "app/view_progress.h"

#include "app/view_text.h"

namespace h4 {

std::optional<TranslationProgress> MeasureViewTranslation(const RomImage& rom,
                                                          const CharTable& table,
                                                          const EncodeIndex* index,
                                                          std::u16string_view text,
                                                          TextEncoding encoding) {
  std::optional<TranslationProgress> progress =
      MeasureLoadedTranslation(rom, table, index, TrialBytesOfViewText(text, encoding));
  // A result with no strings becomes nullopt, so a caller never gets a zero total.
  if (progress && progress->strings == 0) return std::nullopt;
  return progress;
}

}  // namespace h4
