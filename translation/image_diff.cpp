#include "translation/image_diff.h"

#include <algorithm>

#include "decode/script_template.h"
#include "insert/line_encoder.h"
#include "rom/text_bank.h"
#include "translation/script_strings.h"
#include "translation/string_exchange.h"

namespace h4 {

namespace {

std::string Address(const std::optional<std::int64_t>& offset, const char* none) {
  return offset ? StringAddressText(*offset) : none;
}

void AppendLines(std::string& out, const char* mark, const std::string& text) {
  std::size_t start = 0;
  do {
    const std::size_t end = text.find('\n', start);
    out += mark;
    out += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += '\n';
    start = end == std::string::npos ? text.size() + 1 : end + 1;
  } while (start <= text.size());
}

// The strings of `rom`'s region that lie whole inside it: a string that
// runs into the region's last byte or past it (the filler the region ends
// with) is never written as a whole by an insertion, and neither are the
// bytes after it.
std::vector<ScriptString> WholeStrings(RomImage& rom, const CharTable& table,
                                       const EncodeIndex& index) {
  std::vector<ScriptString> strings =
      ReadScriptStrings(ImageBytes(rom), index, BuildScriptTemplate(rom, table));
  // The region's end as a file offset; the last byte a string can take is
  // the one two before it.
  constexpr std::int64_t kRegionEnd = TextEnd - TextBankBase + TextBankOffset;
  const auto runsPast = [&](const ScriptString& string) {
    if (!string.originalOffset) return true;
    const std::int64_t length = ImageBytes(rom)[static_cast<std::size_t>(*string.originalOffset)];
    return *string.originalOffset + length > kRegionEnd - 2;
  };
  strings.erase(std::find_if(strings.begin(), strings.end(), runsPast), strings.end());
  return strings;
}

}  // namespace

ImageComparison CompareImageStrings(RomImage& before, RomImage& after, const CharTable& table) {
  const EncodeIndex index(table);
  // Each image's strings through its own template, paired in the region's
  // order; the strings of `after` past the count of `before` are the
  // leftover bytes of a region an insertion filled less far.
  const std::vector<ScriptString> old = WholeStrings(before, table, index);
  const std::vector<ScriptString> now = WholeStrings(after, table, index);
  ImageComparison comparison;
  comparison.strings = old.size();
  for (std::size_t n = 0; n < old.size(); ++n) {
    const ScriptString& a = old[n];
    const ScriptString* b = n < now.size() ? &now[n] : nullptr;
    if (b != nullptr && a.originalCodes == b->originalCodes) continue;
    StringChange& change = comparison.changes.emplace_back();
    change.id = a.id;
    change.oldOffset = a.originalOffset;
    change.oldText = StringText(a.originalCodes, table, index);
    if (b != nullptr) {
      change.newOffset = b->originalOffset;
      change.newText = StringText(b->originalCodes, table, index);
    }
  }
  return comparison;
}

std::string StringChangesText(const ImageComparison& comparison) {
  const std::vector<StringChange>& changes = comparison.changes;
  std::string out;
  for (const StringChange& change : changes) {
    out += change.id + " (" + Address(change.oldOffset, "none") + " -> " +
           Address(change.newOffset, "none") + ")\n";
    if (change.oldOffset) AppendLines(out, "- ", change.oldText);
    if (change.newOffset) AppendLines(out, "+ ", change.newText);
    out += '\n';
  }
  out += StringChangesSummary(comparison) + '\n';
  return out;
}

std::string StringChangesSummary(const ImageComparison& comparison) {
  const std::size_t changes = comparison.changes.size();
  const std::size_t strings = comparison.strings;
  return std::to_string(changes) + " of " + std::to_string(strings) +
         (strings == 1 ? " string" : " strings") + (changes == 1 ? " differs" : " differ");
}

std::string StringChangesTable(const ImageComparison& comparison) {
  std::string out =
      TableRecord({"id", "old address", "new address", "old", "new"}, TableSeparator::kComma);
  for (const StringChange& change : comparison.changes) {
    out += TableRecord({change.id, Address(change.oldOffset, ""), Address(change.newOffset, ""),
                        change.oldText, change.newText},
                       TableSeparator::kComma);
  }
  return out;
}

}  // namespace h4
