#include "translation/translation_progress.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "common/file_access.h"
#include "common/hex_field.h"
#include "common/unique_file.h"
#include "insert/script_reader.h"
#include "translation/script_strings.h"

namespace h4 {

namespace {

// The block being read: how many bytes its string holds, whether they are
// so far those of the image's string paired with it, and where that lies.
// The bytes themselves are not kept: a block may hold any number of them,
// the image's string at most 255.
struct OpenBlock {
  int number = 0;
  std::int64_t line = 0;
  std::optional<std::int64_t> imageString;
  std::int64_t bytes = 0;
  bool sameSoFar = true;
  std::string firstText;
  bool hasText = false;
  bool done = false;
};

// The image's bytes as Measure reads them: a span of them, or the bytes as
// loaded read through the image's record, without a copy of the image.
class ImageBytesRead {
 public:
  explicit ImageBytesRead(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  ImageBytesRead(std::span<const std::uint8_t> bytes, const LoadedBytes& loaded)
      : bytes_(bytes), loaded_(&loaded) {}
  std::size_t size() const { return bytes_.size(); }
  std::uint8_t operator[](std::size_t at) const {
    if (loaded_ == nullptr) return bytes_[at];
    // Each page read is checked once to still hold the loaded bytes: the
    // few the strings lie in, never the whole image.
    const std::size_t page = at / LoadedBytes::kPageSize;
    if (const auto [checked, added] = checked_.try_emplace(page, false); added) {
      checked->second = loaded_->PageAsLoaded(bytes_, page);
      lost_ = lost_ || !checked->second;
    }
    return loaded_->LoadedAt(bytes_, at);
  }
  // Whether a page read no longer held the loaded bytes: the count means
  // nothing then.
  bool Lost() const { return lost_; }

 private:
  std::span<const std::uint8_t> bytes_;
  const LoadedBytes* loaded_ = nullptr;
  mutable std::map<std::size_t, bool> checked_;
  mutable bool lost_ = false;
};

// Whether the comment line `text` (trimmed) is the done mark.
bool IsDoneMark(std::string_view text) { return text == kDoneMark; }

std::string Decoded(const ImageBytesRead& image, std::int64_t at, const CharTable& table) {
  std::string text;
  const auto start = static_cast<std::size_t>(at);
  const std::size_t length = image[start];
  for (std::size_t i = 1; i <= length && start + i < image.size(); ++i) {
    const std::uint8_t code = image[start + i];
    const std::string& entry = table.DecodeTable[code];
    if (!entry.empty()) {
      text += entry;
    } else {
      AppendRawCode(text, code);
    }
  }
  return text;
}

// Counts one more byte of the block's string, comparing it with the image's.
void AddByte(const ImageBytesRead& image, OpenBlock& block, std::uint8_t byte) {
  if (block.sameSoFar) {
    const std::int64_t at = block.imageString ? *block.imageString + 1 + block.bytes : -1;
    block.sameSoFar = block.imageString && block.bytes < image[*block.imageString] &&
                      at < static_cast<std::int64_t>(image.size()) &&
                      image[static_cast<std::size_t>(at)] == byte;
  }
  ++block.bytes;
}

bool SameAsImage(const ImageBytesRead& image, const OpenBlock& block) {
  if (!block.imageString || !block.sameSoFar) return false;
  return block.bytes == image[static_cast<std::size_t>(*block.imageString)];
}

TranslationProgress Measure(const ImageBytesRead& image, const EncodeIndex& index,
                            ScriptReader& reader, const CharTable* table) {
  TranslationProgress progress;
  ScriptLine line;
  BlockState block = BlockState::kOutside;
  // The image's next string, from the last .START-TEXT on, and the bound
  // .END-TEXT sets (the last byte a string can take is .END-TEXT - 2).
  // (walk is meaningful only while `walking`.)
  bool walking = false;
  std::int64_t walk = 0;
  std::optional<std::int64_t> end;
  std::optional<OpenBlock> open;
  int blocks = 0;
  // A done mark seen on the line before the next .TEXT.
  bool doneMark = false;

  const auto close = [&] {
    if (!open) return;
    // A string whose original is empty has nothing to translate: it is not
    // counted, whatever its block holds.
    if (open->imageString && image[static_cast<std::size_t>(*open->imageString)] == 0) {
      open.reset();
      return;
    }
    ++progress.strings;
    if (open->done || (open->bytes > 0 && !SameAsImage(image, *open))) {
      ++progress.translated;
    } else {
      std::string original;
      if (table != nullptr && open->imageString)
        original = Decoded(image, *open->imageString, *table);
      progress.untranslated.push_back(
          {open->number, open->line, std::move(open->firstText), std::move(original)});
    }
    open.reset();
  };

  while (reader.Next(block, line)) {
    const bool markBefore = std::exchange(doneMark, false);
    switch (line.kind) {
      case LineKind::kComment:
        doneMark = block == BlockState::kOutside && IsDoneMark(line.text);
        break;
      case LineKind::kStartText:
        walking = true;
        walk = line.value;
        break;
      case LineKind::kEndText:
        end = line.value;
        break;
      case LineKind::kText: {
        close();
        block = BlockState::kInside;
        open.emplace();
        open->number = ++blocks;
        open->line = line.fileLine;
        open->done = markBefore;
        const std::int64_t bound = std::min<std::int64_t>(end ? *end - 1 : INT64_MAX,
                                                          static_cast<std::int64_t>(image.size()));
        if (walking && walk >= 0 && walk < bound) {
          open->imageString = walk;
          walk += 1 + image[static_cast<std::size_t>(walk)];
        } else {
          walking = false;  // past the region's strings: no more pairs
        }
        break;
      }
      case LineKind::kEndt:
        close();
        block = BlockState::kOutside;
        break;
      case LineKind::kTextLine:
        if (!open || block != BlockState::kInside) break;
        if (!open->hasText) {
          open->firstText = line.text;
          open->hasText = true;
        }
        for (std::size_t p = 0; p < line.text.size();) {
          const EncodedTurn turn = EncodeTurn(std::string_view(line.text).substr(p), index);
          if (turn.byte >= 0) AddByte(image, *open, static_cast<std::uint8_t>(turn.byte));
          p += std::max<std::size_t>(turn.consumed, 1);
        }
        break;
      default:
        break;
    }
  }
  close();
  return progress;
}

}  // namespace

TranslationProgress MeasureTranslation(std::span<const std::uint8_t> image,
                                       const EncodeIndex& index, std::string_view script,
                                       const CharTable* table) {
  ScriptReader reader(script);
  return Measure(ImageBytesRead(image), index, reader, table);
}

std::string UntranslatedShownText(const UntranslatedString& string) {
  if (!string.originalText.empty()) return string.originalText;
  if (!string.firstText.empty()) return string.firstText;
  return "(empty)";
}

std::optional<TranslationProgress> MeasureTranslationFile(std::span<const std::uint8_t> image,
                                                          const EncodeIndex& index,
                                                          const std::string& path,
                                                          const CharTable* table) {
  const UniqueFile file(OpenToRead(path));
  if (!file) return std::nullopt;
  ScriptReader reader(file.get());
  TranslationProgress progress = Measure(ImageBytesRead(image), index, reader, table);
  if (reader.Failed()) return std::nullopt;
  return progress;
}

std::optional<TranslationProgress> MeasureLoadedTranslation(const RomImage& rom,
                                                            const CharTable& table,
                                                            const EncodeIndex* index,
                                                            std::string_view text) {
  // Without a table no string can be told translated: no count at all.
  if (table.TablePath.empty()) return std::nullopt;
  if (!IsRomLoaded(rom)) return std::nullopt;
  ScriptReader reader(text);
  // A project counts from its original, read where it is kept.
  if (const OriginalImage* original = OriginalOf(rom)) {
    return Measure(ImageBytesRead(original->bytes), *index, reader, &table);
  }
  if (!rom.Buffers->Loaded.Recorded()) return std::nullopt;
  // Else read through the record while the user types: no copy of the
  // image, no checksum of it.
  const ImageBytesRead loaded(rom.Buffers->RomData, rom.Buffers->Loaded);
  TranslationProgress progress = Measure(loaded, *index, reader, &table);
  if (loaded.Lost()) return std::nullopt;
  return progress;
}

void AddProgress(TranslationProgress& total, const TranslationProgress& more) {
  total.strings += more.strings;
  total.translated += more.translated;
  total.untranslated.insert(total.untranslated.end(), more.untranslated.begin(),
                            more.untranslated.end());
}

std::string TranslationProgressText(const TranslationProgress& progress) {
  return "Translated: " + std::to_string(progress.translated) + " of " +
         std::to_string(progress.strings) + (progress.strings == 1 ? " string" : " strings");
}

}  // namespace h4
