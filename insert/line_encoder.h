#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/window_layer.h"
#include "insert/entry_trie.h"
#include "rom/rom_image.h"
#include "table/char_table.h"

namespace h4 {

// What EncodeTextLine matches a line against, built from a CharTable:
// - the bracketed entries: EncodeTable entries that begin with "[", letters a
//   to z matched without regard to case;
// - the multi-character entries: every non-empty EncodeTable entry, exact;
// - the single characters: DecodeTable entries exactly one character long.
// Within each the lowest index wins. Build it once per insertion, after the
// table is loaded; it keeps no reference to the table.
class EncodeIndex {
 public:
  explicit EncodeIndex(const CharTable& table);

  // The lowest-index bracketed entry that `rest` begins with.
  EntryTrie::Match MatchBracketed(std::string_view rest) const { return bracketed_.Find(rest); }
  // The lowest-index multi-character entry that `rest` begins with.
  EntryTrie::Match MatchMulti(std::string_view rest) const { return multi_.Find(rest); }
  // The lowest index whose single character is `c`, or -1.
  int MatchSingle(char c) const { return single_[static_cast<unsigned char>(c)]; }

  // How the table's texts are written (KindOfTableTexts), for telling why a
  // character has no match.
  bool TableIsUtf8() const { return tableIsUtf8_; }
  bool TableHasSingleBytes() const { return tableHasSingleBytes_; }

 private:
  EntryTrie bracketed_;
  EntryTrie multi_;
  std::array<std::int16_t, 256> single_{};
  bool tableIsUtf8_ = false;
  bool tableHasSingleBytes_ = false;
};

// What one turn of EncodeTextLine makes of the characters at the start of
// `rest` (not empty), the checks before the turn aside: the byte it writes,
// or -1 when the first character has no match, and how many characters it
// consumes. A "[$" escape consumes five characters even where `rest` holds
// fewer. This is the encoder's one reading of a line: whoever must know what
// a text encodes to asks here.
struct EncodedTurn {
  int byte = -1;
  std::size_t consumed = 0;
};
EncodedTurn EncodeTurn(std::string_view rest, const EncodeIndex& index);

// Whether `rest` begins with a raw code written in full: "[$", two
// hexadecimal digits and "]". A "[$" turn always takes five characters, so
// any other "[$" form ("[$ZZ]", "[$4]to", a "[$" at the end of a line)
// writes a byte the user hardly meant, or swallows a character.
bool IsWholeRawCode(std::string_view rest);

// The most bytes one string can hold: its length byte counts them.
inline constexpr int kMaxStringBytes = 255;

// Why and where EncodeTextLine stopped before the end of a line.
struct EncodeStop {
  enum class Reason { kNoRoom, kOutsideImage, kInHeader, kStringTooLong, kNoMatch };
  Reason reason = Reason::kNoMatch;
  // Index in the line of the character that was not encoded.
  std::size_t position = 0;
};

// Where the bytes of EncodeLineTurns go, and who decides what a failed
// turn does.
class EncodedLineTarget {
 public:
  virtual ~EncodedLineTarget() = default;
  // The byte of one turn, to be put at `offset` (WritePos); the open string
  // then counts one byte more.
  virtual void Put(std::int64_t offset, std::uint8_t byte) = 0;
  // A turn that failed (its reason logged). True goes on through the rest
  // of the line without putting anything: a turn whose check failed counts
  // its byte all the same, a byte without a match counts as one byte of
  // the string (WritePos and the length grow, nothing is put). False
  // stops the line there.
  virtual bool Failed(const EncodeStop& stop) = 0;
  // Whether a failed turn's reason is to be logged: once nothing more is
  // logged, the encoder does not word it at all.
  virtual bool Logging() const { return true; }
};

// The turns of EncodeTextLine over one line, for a string that holds
// `length` bytes so far, with the image's first `imageSize` bytes writable:
// the checks and the matching of each turn as EncodeTextLine describes them,
// each byte handed to target.Put, then WritePos and `length` grow by one.
// Returns 0 when every turn succeeded, -1 when one failed (whether or not
// the target went on past it). `looseRawCodes` as for EncodeTextLine.
[[nodiscard]] int EncodeLineTurns(std::string_view line, std::int64_t& WritePos, int& length,
                                  std::int64_t lineNumber, std::int32_t EndOffset,
                                  std::int64_t imageSize, const EncodeIndex& index, LogSink& window,
                                  EncodedLineTarget& target,
                                  std::vector<std::size_t>* looseRawCodes = nullptr);

// Encodes one text line of a block (trimmed, as the script reader gives it)
// into rom.RomData from WritePos on. Each turn, while characters remain:
//   1. CheckWriteRoom(WritePos + 1, lineNumber, EndOffset); then the byte at
//      WritePos must lie inside the image (CheckWriteInImage) and past its
//      header (CheckWritePastHeader); then the open string must hold fewer
//      than 255 bytes (LengthByte < 255);
//   2. "[$" reads the next two characters (fewer at the line's end) as a
//      hexadecimal number (leading white space, one sign, hex digits; 0 when
//      none) and gives its low eight bits, consuming five characters whatever
//      they are; otherwise the bracketed entries are tried (at a "[" only),
//      then the multi-character entries, then the single characters;
//   3. the byte goes to RomData[WritePos], then WritePos and LengthByte each
//      grow by one.
// Returns 0 when the whole line was encoded, and only then sets
// rom.RomModified (also for an empty line). Returns -1 when a check failed or
// a character has no match, after logging why; the bytes of the earlier
// turns stay written and counted, RomModified is left alone, and the caller
// ends the command (closing its script file).
// Writes only RomData[WritePos .. WritePos + line.size()) and LengthByte,
// which is a byte of RomData held by the caller. On -1, `stop` (when given)
// receives why and at which character the line stopped. `looseRawCodes`
// (when given) receives the index in the line of every "[$" turn encoded
// that is not IsWholeRawCode, in order.
[[nodiscard]] int EncodeTextLine(std::string_view line, RomImage& rom, std::int32_t& WritePos,
                                 std::uint8_t& LengthByte, std::int64_t lineNumber,
                                 std::int32_t EndOffset, const EncodeIndex& index, LogSink& window,
                                 EncodeStop* stop = nullptr,
                                 std::vector<std::size_t>* looseRawCodes = nullptr);

}  // namespace h4
