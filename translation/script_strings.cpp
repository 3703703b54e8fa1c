/*
 * Reads a script's .TEXT blocks into ScriptString records and pairs them with the strings of an
 * image. A first pass collects the names that pointers use; the second walks the lines once,
 * carrying the current label, the translator's marks and the offset of the image's next string,
 * which moves on by one string per block. The image is reached through a byte-reading function, so
 * the same walk serves a plain span, a project's original and the bytes as loaded.
 */
#include "translation/script_strings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "insert/script_reader.h"
#include "rom/text_bank.h"
#include "translation/filled_script.h"

namespace h4 {

namespace {

// The names that the script's .POINTER lines give.
std::set<std::string> PointerNames(std::string_view script) {
  std::set<std::string> names;
  ScriptReader reader(script);
  ScriptLine line;
  BlockState block = BlockState::kOutside;
  // The reader classifies a line by the block state it is handed, so the caller has to update that
  // state after each .TEXT and .ENDT.
  while (reader.Next(block, line)) {
    if (line.kind == LineKind::kPointer) names.insert(line.name);
    if (line.kind == LineKind::kText) block = BlockState::kInside;
    if (line.kind == LineKind::kEndt) block = BlockState::kOutside;
  }
  return names;
}

// Reads a translator's mark from a comment line; false for any other line.
bool ReadMark(std::string_view comment, std::vector<std::string>& notes, bool& done) {
  if (comment == kDoneMark) {
    done = true;
    return true;
  }
  // The prefix without its last blank is an empty note line. It is kept as an empty entry, so
  // blank lines within a note are not lost.
  const std::string_view prefix = kNotePrefix.substr(0, kNotePrefix.size() - 1);  // "; @note:"
  if (comment == prefix) {
    notes.emplace_back();
    return true;
  }
  if (comment.starts_with(kNotePrefix)) {
    notes.emplace_back(comment.substr(kNotePrefix.size()));
    return true;
  }
  return false;
}

}  // namespace

std::string ScriptString::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// The done mark wins even over an empty block. Without it an empty block is untranslated, and text
// with no original to compare counts as translated.
bool ScriptString::Translated() const {
  if (done) return true;
  if (byteCount == 0) return false;
  return !originalOffset || codes != originalCodes;
}

std::vector<ScriptString> ReadScriptStrings(std::span<const std::uint8_t> original,
                                            const EncodeIndex& index, std::string_view script) {
  return ReadScriptStrings(
      original.size(), [original](std::size_t at) { return original[at]; }, index, script);
}

std::vector<ScriptString> ReadLoadedScriptStrings(const RomImage& rom, const EncodeIndex& index,
                                                  std::string_view script) {
  // With no bytes no block gets an original, but ids, texts and marks are still read.
  if (!IsRomLoaded(rom)) return ReadScriptStrings(std::span<const std::uint8_t>(), index, script);
  if (const OriginalImage* original = OriginalOf(rom)) {
    return ReadScriptStrings(original->bytes, index, script);
  }
  const std::span<const std::uint8_t> now = ImageBytes(rom);
  const LoadedBytes& loaded = rom.Buffers->Loaded;
  if (loaded.Covers(now)) {
    // Each page read is checked once to still hold the loaded bytes.
    std::map<std::size_t, bool> checked;
    // Set once a page no longer holds the loaded bytes. The whole result is then dropped and read
    // again from the current image, so that one list does not mix the two sources.
    bool lost = false;
    std::vector<ScriptString> strings = ReadScriptStrings(
        now.size(),
        [&](std::size_t at) {
          const std::size_t page = at / LoadedBytes::kPageSize;
          if (const auto [entry, added] = checked.try_emplace(page, false); added) {
            entry->second = loaded.PageAsLoaded(now, page);
            lost = lost || !entry->second;
          }
          return loaded.LoadedAt(now, at);
        },
        index, script);
    if (!lost) return strings;
  }
  return ReadScriptStrings(now, index, script);
}

std::vector<ScriptString> ReadScriptStrings(std::size_t originalSize, const OriginalByte& original,
                                            const EncodeIndex& index, std::string_view script) {
  // Gathered beforehand because a .POINTER line may come after the label it names, and the ids
  // below depend on it.
  const std::set<std::string> pointed = PointerNames(script);
  std::vector<ScriptString> strings;

  ScriptReader reader(script);
  ScriptLine line;
  BlockState block = BlockState::kOutside;
  // The image's next string, from the last .START-TEXT on, and the bound
  // .END-TEXT sets (the last byte a string can take is .END-TEXT - 2).
  // (walk -1: none; end INT64_MAX: none.)
  std::int64_t walk = -1;
  // A later .START-TEXT does not reset this; the bound stays until the next .END-TEXT.
  std::int64_t end = INT64_MAX;
  // The last label and how many blocks came after it.
  std::optional<std::string> label;
  int sinceLabel = 0;
  // The marks read since the last line that was not a comment.
  std::vector<std::string> notes;
  bool done = false;
  std::int64_t firstMarkLine = 0;
  ScriptString* open = nullptr;

  while (reader.Next(block, line)) {
    // Marks belong to a .TEXT line only when nothing but comments and empty lines lies between.
    // Another directive or a label in the gap discards them.
    if (line.kind != LineKind::kComment && line.kind != LineKind::kEmpty &&
        line.kind != LineKind::kText) {
      notes.clear();
      done = false;
      firstMarkLine = 0;
    }
    switch (line.kind) {
      case LineKind::kComment:
        if (ReadMark(line.text, notes, done) && firstMarkLine == 0) firstMarkLine = line.fileLine;
        break;
      case LineKind::kStartText:
        walk = line.value < 0 ? -1 : line.value;
        break;
      case LineKind::kEndText:
        end = line.value;
        break;
      case LineKind::kLabel:
        label = line.name;
        sinceLabel = 0;
        break;
      case LineKind::kText: {
        block = BlockState::kInside;
        ScriptString& string = strings.emplace_back();
        string.number = static_cast<int>(strings.size());
        string.textLine = line.fileLine;
        // For a label A that a pointer names, the blocks after it get "A", "A+1", "A+2"; if no
        // pointer names it, they start at "A+0". Before the first label the ids count from "+0".
        if (!label) {
          string.id = "+" + std::to_string(string.number - 1);
        } else if (sinceLabel == 0 && pointed.contains(*label)) {
          string.id = *label;
        } else {
          string.id = *label + "+" + std::to_string(sinceLabel);
        }
        ++sinceLabel;
        string.notes = std::move(notes);
        string.done = done;
        string.firstMarkLine = firstMarkLine;
        notes.clear();
        done = false;
        firstMarkLine = 0;

        // The length byte must lie below both .END-TEXT - 1 and the image's size. The INT64_MAX
        // case means no .END-TEXT was seen.
        const std::int64_t bound = std::min<std::int64_t>(end == INT64_MAX ? INT64_MAX : end - 1,
                                                          static_cast<std::int64_t>(originalSize));
        if (walk >= 0 && walk < bound) {
          const auto at = static_cast<std::size_t>(walk);
          const std::size_t length = original(at);
          string.originalOffset = walk;
          // A string running past the image's end is cut: with size 100, a length byte of 10 at
          // offset 95 leaves 4 codes. The bound check above keeps this subtraction from going
          // below 0.
          const std::size_t available = std::min(length, originalSize - at - 1);
          string.originalCodes.resize(available);
          for (std::size_t i = 0; i < available; ++i)
            string.originalCodes[i] = original(at + 1 + i);
          // Steps over the length byte and the full length: from 0x100 with length 5 to 0x106.
          walk += 1 + static_cast<std::int64_t>(length);
        } else {
          walk = -1;  // past the region's strings: no more pairs
        }
        // Points into `strings`, which may move its elements when it grows. That is sound because
        // each new block replaces the pointer right after adding its element.
        open = &string;
        break;
      }
      case LineKind::kEndt:
        if (open && block == BlockState::kInside) open->endLine = line.fileLine;
        open = nullptr;
        block = BlockState::kOutside;
        break;
      case LineKind::kTextLine: {
        if (!open || block != BlockState::kInside) break;
        // A continued piece joins the line before it, so one logical line stays one entry in
        // `lines`.
        if (line.continuesLine && !open->lines.empty()) {
          open->lines.back() += line.text;
        } else {
          open->lines.push_back(line.text);
        }
        for (std::size_t p = 0; p < line.text.size();) {
          const EncodedTurn turn = EncodeTurn(std::string_view(line.text).substr(p), index);
          if (turn.byte >= 0) {
            ++open->byteCount;
            // Storing stops at one code past the maximum, while byteCount goes on, so a very long
            // block keeps its true size without holding all its codes.
            if (open->codes.size() <= static_cast<std::size_t>(kMaxStringBytes)) {
              open->codes.push_back(static_cast<std::uint8_t>(turn.byte));
            }
          }
          // Moves on by at least one byte, or a turn that consumed nothing would loop forever.
          p += std::max<std::size_t>(turn.consumed, 1);
        }
        break;
      }
      default:
        break;
    }
  }
  return strings;
}

std::string StringAddressText(std::int64_t offset) {
  // Eight hex digits and the closing NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%08X",
                static_cast<unsigned>(FileOffsetToCpu(static_cast<std::int32_t>(offset))));
  return text;
}

std::string StringText(std::span<const std::uint8_t> codes, const CharTable& table,
                       const EncodeIndex& index) {
  std::string text;
  for (const std::string& line : FilledLines(codes, table, index)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace h4
