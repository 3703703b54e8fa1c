#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_marks.h"
#include "insert/line_encoder.h"
#include "insert/room_meter.h"
#include "preview/text_preview.h"
#include "rom/rom_image.h"
#include "table/char_table.h"
#include "table/table_encoding.h"
#include "translation/glossary.h"

namespace h4 {

// What the window and the page show beside the view's script, all from one
// trial insertion of its bytes into a copy of the image: the room, the
// places that would fail or warn, and how many there are.
struct ViewTrial {
  // The measure of the trial (its report gives each string's length).
  RoomMeasure measure;
  // The marks (ScriptMarks of the trial's report), their columns counted in
  // bytes as the Log and the companion count them. A character of the view
  // that cannot be written at all is named as such ("the character '’'
  // (U+2019) is not a single byte").
  std::vector<ScriptMark> marks;
  // For each mark, its column in the view's characters (UTF-16 units, from
  // 1): where the view puts it.
  std::vector<std::int64_t> viewColumns;
  // The places that would fail (error marks, and a failure that has no
  // place), and the trial's warnings (those without a place included).
  std::size_t errors = 0;
  std::size_t warnings = 0;
  // The room meter's text, with the errors and warnings counted.
  std::string room;
};

// Tries the view's text `text` (in the view's `encoding`) as Insert the
// view's text would insert it, on a copy of the image: nothing is logged and
// nothing changes. `index` was built from `table`, or is null when no table
// is loaded. A character that cannot be written stands as a byte no table
// encodes (TrialBytesOfViewText), so the rest is still tried. With a
// `preview` (a profile in use, built for the same table and image), what
// does not fit the game's box is among the trial's warnings
// (AddFitWarnings), marked and counted as the others are.
//
// With a `glossary` (a project's), each translated string whose original
// holds a term and whose translation lacks the term's translation is among
// the warnings too (AddGlossaryWarnings), its mark's words naming the term.
ViewTrial TryViewText(const RomImage& rom, const CharTable& table, const EncodeIndex* index,
                      std::optional<std::int32_t> PtrListOffset, std::u16string_view text,
                      TextEncoding encoding, const TextPreview* preview = nullptr,
                      const std::vector<GlossaryTerm>* glossary = nullptr);

}  // namespace h4
