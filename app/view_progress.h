#pragma once

#include <optional>
#include <string_view>

#include "insert/line_encoder.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "translation/translation_progress.h"

namespace h4 {

// How far the translation of the view's text `text` (in the view's
// `encoding`) has come, against the image as it was loaded, as the window
// and the page show it beside the room meter: the text's bytes as the room
// meter measures them (TrialBytesOfViewText) through MeasureLoadedTranslation.
// nullopt without an image or a table (`index`, built from `table`, may be
// null then), when the image's bytes as loaded are lost, and when the text holds
// no string (no .TEXT block) to count.
std::optional<TranslationProgress> MeasureViewTranslation(const RomImage& rom,
                                                          const CharTable& table,
                                                          const EncodeIndex* index,
                                                          std::u16string_view text,
                                                          TextEncoding encoding);

}  // namespace h4
