#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "insert/earlier_strings.h"
#include "insert/insert_report.h"
#include "insert/line_encoder.h"
#include "insert/script_reader.h"

namespace h4 {

// The checks behind the insertion's warnings (InsertWarningKind): each looks
// at what the walk over a script file recorded and words what the user may
// not have meant. None of them changes the image or the Log.

// An offset as the warnings write it: "0x2F07D", "-0x10".
std::string HexOffset(std::int64_t value);

// A label line of the file.
struct ScriptLabel {
  std::string name;
  std::uint16_t address = 0;
  // Its label line, as an editor counts it.
  std::int64_t fileLine = 0;
  std::int64_t column = 0;
};

// A .POINTER line of the file, with the slot it was given.
struct ScriptPointer {
  std::string name;
  std::int32_t slot = 0;
  // Its .POINTER line: the count of reads, and where it is in the editor.
  std::int64_t lineNumber = 0;
  std::int64_t fileLine = 0;
  std::int64_t column = 0;
};

// The bytes written from one .START-TEXT line on, up to the next one or the
// end of the file: RomData[from, to).
struct WriteRun {
  std::int64_t from = 0;
  std::int64_t to = 0;
  // Its .START-TEXT line, as an editor counts it.
  std::int64_t fileLine = 0;
  std::int64_t column = 0;
};

// Each label name with the index of its last label in `labels`, which it
// reads its names from: `labels` outlives it and does not change. A script
// may hold a million labels, each looked up by every pointer that names
// it: the table is one flat array of a tag of each name's hash and its
// index, so that a lookup reads one slot, and a label only when the tags
// match. Pointers are mostly declared in the order of their labels: a
// lookup first tries the label after the one it last found, which reads
// the labels in order where they are.
class LastLabels {
 public:
  LastLabels() = default;
  explicit LastLabels(std::span<const ScriptLabel> labels);

  // The index of the last label named `name`; nullopt when none is. Not for
  // two threads at once (the label tried first is kept between lookups).
  std::optional<std::size_t> Find(std::string_view name) const;
  bool contains(std::string_view name) const { return Find(name).has_value(); }
  // How many names.
  std::size_t size() const { return names_; }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t label = 0;  // index + 1; 0 for an empty slot
  };
  std::span<const ScriptLabel> labels_;
  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::vector<bool> last_;   // for each label, whether it is the last of its name
  std::size_t names_ = 0;
  mutable std::size_t next_ = 0;  // the label after the one last found
};
LastLabels LastLabelOf(std::span<const ScriptLabel> labels);

// What reading one line did to it that an editor hardly shows: a lone
// carriage return inside it, zero bytes trimmed off a text line (or a blank
// line inside a block, `block` being the state the line was read in), a
// directive recognised by the start of a longer word.
std::vector<InsertWarning> ReadingWarnings(const ScriptLine& line, BlockState block);

// Text after .TEXT or .ENDT on its line (a remark after ";" or "//"
// aside), which is not read.
std::optional<InsertWarning> DroppedTextWarning(const ScriptLine& line);

// Fed every line in order: a line inside a block read as a label where its
// user meant text: one with words after the label's name, or one that the
// block's text goes on after (a label that only comes before the next .TEXT
// is a string's label, as in every template).
class LabelInBlockCheck {
 public:
  // `block` is the state the line was read in.
  std::optional<InsertWarning> Check(const ScriptLine& line, BlockState block);

 private:
  std::optional<InsertWarning> pending_;
};

// Fed every line in order: a blank (or other white space) trimmed off the
// end of a text line inside a block, where the next text line of the block
// begins with a letter, joins the two words: "the blank at the end of line
// N is dropped: the lines join as 'her,und'", at the dropped blank.
class BlankAtLineEndCheck {
 public:
  // `block` is the state the line was read in.
  std::optional<InsertWarning> Check(const ScriptLine& line, BlockState block);

 private:
  struct Pending {
    std::int64_t line;
    std::int64_t column;  // of the first blank dropped
    std::string lastWord;
  };
  std::optional<Pending> pending_;
};

// A "[$" at index `at` of a text line that is not a whole raw code.
InsertWarning LooseRawCodeWarning(const ScriptLine& line, std::size_t at, const EncodeIndex& index);

// A text line longer than one read comes in pieces, each trimmed and
// encoded on its own. Fed every line in order, this checks each seam while
// the pieces so far encode as the whole line would: whether it drops blanks,
// makes the rest of the line a directive, or cuts one turn of the encoder (a
// raw code, a table entry, a UTF-8 character) in two. One warning per line,
// at the first character the seam changes.
class LineSplitCheck {
 public:
  explicit LineSplitCheck(const EncodeIndex& index) : index_(index) {}
  // `block` is the state the line was read in.
  std::optional<InsertWarning> Check(const ScriptLine& line, BlockState block);

 private:
  struct Piece {
    std::string text;         // trimmed
    std::int64_t column = 1;  // where the trimmed text begins
    std::size_t trimmedAtEnd = 0;
  };
  struct Change {
    std::int64_t column;  // the first character changed
    std::string what;
  };
  std::optional<Change> ChangeAtSeam(const Piece& before, const ScriptLine& after,
                                     std::int64_t seam) const;

  const EncodeIndex& index_;
  std::optional<Piece> piece_;
};

// One warning for each pointer whose name no label of the file has.
std::vector<InsertWarning> PointersWithoutLabel(std::span<const ScriptPointer> pointers,
                                                const LastLabels& labels);

// One warning for the bytes of strings outside the text bank, at the first
// string that has such bytes; `columns` holds each string's .TEXT column.
std::optional<InsertWarning> OutsideTextBank(std::span<const InsertedString> strings,
                                             std::span<const std::int32_t> columns);

// One warning for the strings (indices into `strings`, in order, as
// EmptiedStrings gives them) written empty where the image held text, at the
// first of them.
std::optional<InsertWarning> StringsEmptied(std::span<const InsertedString> strings,
                                            std::span<const std::int32_t> columns,
                                            std::span<const std::size_t> emptied);

// The pointer slots that will be written (a label has their name), by
// offset, with their pointers' indices.
using WrittenSlots = std::vector<std::pair<std::int32_t, std::size_t>>;
WrittenSlots SlotsToWrite(std::span<const ScriptPointer> pointers, const LastLabels& labels);

// A pointer whose slot lies on a string's bytes, and the string.
struct SlotHit {
  std::size_t pointer;
  const InsertedString* string;
};

// The first pointer, in declaration order, of `slots` that lies on the bytes
// (length byte to last byte) of one of `strings`, with the first of those
// strings it lies on.
std::optional<SlotHit> FirstSlotOn(const WrittenSlots& slots,
                                   std::span<const InsertedString> strings);

// One warning for the written slots outside the text bank, with their range.
std::optional<InsertWarning> PointerSlotsOutsideTextBank(std::span<const ScriptPointer> pointers,
                                                         const LastLabels& labels);

// One warning for the first written slot, in declaration order, that lands
// on a string an earlier file of the command wrote (the latest file that
// wrote there).
std::optional<InsertWarning> PointerSlotOnEarlierFile(std::span<const ScriptPointer> pointers,
                                                      const WrittenSlots& slots,
                                                      const EarlierStrings& earlier);

// One warning for each label name declared more than once that pointers
// name, at its first label line: the pointers get the last one's address.
std::vector<InsertWarning> LabelsDefinedAgain(std::span<const ScriptLabel> labels,
                                              std::span<const ScriptPointer> pointers,
                                              const LastLabels& lastLabels);

// One warning at the first .START-TEXT whose strings overwrite bytes that
// strings of the same file wrote before it.
std::optional<InsertWarning> WriteRunsOverlapping(std::span<const WriteRun> runs);

}  // namespace h4
