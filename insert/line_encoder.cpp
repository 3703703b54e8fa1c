#include "insert/line_encoder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/file_warning.h"
#include "common/hex_field.h"
#include "common/utf8.h"
#include "insert/insert_failure.h"
#include "insert/write_room.h"
#include "table/table_encoding.h"

namespace h4 {

namespace {

// The byte of a raw code: the digits after "[$", at most two characters.
std::uint8_t RawCodeByte(std::string_view digits) {
  // The mask brings a signed field into a byte: the digits "-1" give FF.
  return static_cast<std::uint8_t>(ReadHexField(digits) & 0xFF);
}

// The index kept with each text is also the byte the encoder writes for it, so it must stay the
// table's own index although entries are skipped. Empty texts are left out because a match of
// length 0 would leave the line loop standing still.
std::vector<EntryTrie::Entry> EncodeEntries(const CharTable& table, bool bracketedOnly) {
  std::vector<EntryTrie::Entry> entries;
  for (int i = 0; i < kTableEntries; ++i) {
    const std::string& text = table.EncodeTable[static_cast<std::size_t>(i)];
    if (text.empty() || (bracketedOnly && text[0] != '[')) continue;
    entries.push_back({i, text});
  }
  return entries;
}

}  // namespace

EncodeIndex::EncodeIndex(const CharTable& table)
    : bracketed_(EntryTrie::LetterCase::kIgnoreAtoZ, EncodeEntries(table, true)),
      multi_(EntryTrie::LetterCase::kExact, EncodeEntries(table, false)) {
  const TableTexts texts = KindOfTableTexts(table);
  tableIsUtf8_ = texts == TableTexts::kUtf8;
  tableHasSingleBytes_ = texts == TableTexts::kSingleBytes;

  single_.fill(-1);
  // Downwards, so the lowest index of a character is the one that stays.
  for (int i = kTableEntries - 1; i >= 0; --i) {
    const std::string& text = table.DecodeTable[static_cast<std::size_t>(i)];
    if (text.size() == 1)
      single_[static_cast<unsigned char>(text[0])] = static_cast<std::int16_t>(i);
  }
}

bool IsWholeRawCode(std::string_view rest) {
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  // The size test comes first so that the reads up to rest[4] stay in range. "[$4]to" is long
  // enough but fails at rest[3].
  return rest.size() >= kRawCodeWidth && rest.starts_with("[$") && hex(rest[2]) && hex(rest[3]) &&
         rest[4] == ']';
}

EncodedTurn EncodeTurn(std::string_view rest, const EncodeIndex& index) {
  // Tried before the tries, so a table entry beginning with "[$" is never reached. With only "[$"
  // left, substr(2, 2) is still valid and gives no digits.
  if (rest.starts_with("[$")) return {RawCodeByte(rest.substr(2, 2)), 5};
  EntryTrie::Match match;
  // Bracketed entries are in both tries. Asking the one that ignores case first lets "[end]" find
  // an entry "[END]", and makes it win over an exact match.
  if (rest[0] == '[') match = index.MatchBracketed(rest);
  if (match.index < 0) match = index.MatchMulti(rest);
  if (match.index >= 0) return {match.index, match.length};
  return {index.MatchSingle(rest[0]), 1};
}

int EncodeLineTurns(std::string_view line, std::int64_t& WritePos, int& length,
                    std::int64_t lineNumber, std::int32_t EndOffset, std::int64_t imageSize,
                    const EncodeIndex& index, LogSink& window, EncodedLineTarget& target,
                    std::vector<std::size_t>* looseRawCodes) {
  int result = 0;
  const auto failed = [&](EncodeStop::Reason reason, std::size_t at) {
    result = -1;
    return target.Failed(EncodeStop{reason, at});
  };
  // From the header's end up to this offset a byte passes the room, image and
  // header checks, so the checks (and their reports) run in full only near
  // the limits.
  const std::int64_t clearBelow = std::min<std::int64_t>(std::int64_t{EndOffset} - 1, imageSize);

  std::size_t p = 0;
  while (p < line.size()) {
    bool checked = true;
    if (WritePos < kInesHeaderSize || WritePos >= clearBelow || length >= kMaxStringBytes) {
      std::optional<EncodeStop::Reason> refused;
      if (!target.Logging()) {
        // The same checks, unworded.
        if (WritePos + 1 >= EndOffset) {
          refused = EncodeStop::Reason::kNoRoom;
        } else if (WritePos < 0 || WritePos >= imageSize) {
          refused = EncodeStop::Reason::kOutsideImage;
        } else if (WritePos < kInesHeaderSize) {
          refused = EncodeStop::Reason::kInHeader;
        } else if (length >= kMaxStringBytes) {
          refused = EncodeStop::Reason::kStringTooLong;
        }
      } else if (CheckWriteRoom(WritePos + 1, lineNumber, EndOffset, window) != 0) {
        refused = EncodeStop::Reason::kNoRoom;
      } else if (CheckWriteInImage(WritePos, lineNumber, imageSize, window) != 0) {
        refused = EncodeStop::Reason::kOutsideImage;
      } else if (CheckWritePastHeader(WritePos, lineNumber, window) != 0) {
        refused = EncodeStop::Reason::kInHeader;
      } else if (length >= kMaxStringBytes) {
        ReportInsertError(window, lineNumber, "String longer than 255 bytes.");
        refused = EncodeStop::Reason::kStringTooLong;
      }
      if (refused) {
        if (!failed(*refused, p)) return -1;
        checked = false;
      }
    }

    const EncodedTurn turn = EncodeTurn(line.substr(p), index);
    if (turn.byte < 0 && target.Logging()) {
      // The line and the character as they stand, but a control character
      // (a zero byte, an escape code) written "\xNN", as no Log line holds it.
      window.AppendLog("Insertion Error: 'STRING [" + ShownText(line) + "]'.");
      // "for for" as the program has always written it: users' logs and
      // tools that read them rely on the words as they stand.
      // With a UTF-8 table the character is its whole sequence, not its
      // first byte.
      const std::size_t shown =
          index.TableIsUtf8() ? std::max<std::size_t>(Utf8SequenceLength(line.substr(p)), 1) : 1;
      window.AppendLog("No match for for character '" + ShownText(line.substr(p, shown)) + "'.");
    }
    if (turn.byte < 0) {
      if (!failed(EncodeStop::Reason::kNoMatch, p)) return -1;
      ++WritePos;
      ++length;
      ++p;
      continue;
    }

    if (looseRawCodes != nullptr && line[p] == '[' && line.substr(p).starts_with("[$") &&
        !IsWholeRawCode(line.substr(p))) {
      looseRawCodes->push_back(p);
    }
    if (checked) target.Put(WritePos, static_cast<std::uint8_t>(turn.byte));
    ++WritePos;
    ++length;
    p += turn.consumed;
  }
  return result;
}

int EncodeTextLine(std::string_view line, RomImage& rom, std::int32_t& WritePos,
                   std::uint8_t& LengthByte, std::int64_t lineNumber, std::int32_t EndOffset,
                   const EncodeIndex& index, LogSink& window, EncodeStop* stop,
                   std::vector<std::size_t>* looseRawCodes) {
  // Writes straight into RomData, and stops at the first failed turn.
  class IntoImage final : public EncodedLineTarget {
   public:
    IntoImage(RomImage& rom, std::uint8_t& LengthByte, int& length, EncodeStop* stop)
        : rom_(rom), LengthByte_(LengthByte), length_(length), stop_(stop) {}
    void Put(std::int64_t offset, std::uint8_t byte) override {
      rom_.Buffers->RomData[static_cast<std::size_t>(offset)] = byte;
      // The length byte is the count the 255-byte check reads, also when
      // this very write landed on it: the encoder adds the turn's one.
      length_ = LengthByte_;
      ++LengthByte_;
    }
    bool Failed(const EncodeStop& stop) override {
      if (stop_ != nullptr) *stop_ = stop;
      return false;
    }

   private:
    RomImage& rom_;
    std::uint8_t& LengthByte_;
    int& length_;
    EncodeStop* stop_;
  };
  std::int64_t position = WritePos;
  int length = LengthByte;
  IntoImage target(rom, LengthByte, length, stop);
  const int result = EncodeLineTurns(line, position, length, lineNumber, EndOffset,
                                     WritableImageSize(rom), index, window, target, looseRawCodes);
  // It stays inside the image, whose size fits in 32 bits.
  WritePos = static_cast<std::int32_t>(position);
  if (result == 0) rom.RomModified = true;
  return result;
}

}  // namespace h4
