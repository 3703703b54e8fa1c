/*
 * Turns what the walk over a script file recorded into worded warnings, each with a line, a column
 * and a sentence. Some functions judge one line by itself, while the three Check methods keep a
 * pending state between calls and so depend on getting the lines in order with their block state.
 * The rest work on the file's whole lists of labels, pointers, strings and write runs. Names are
 * looked up through LastLabels, a hash table that leads to the last label of a name, and
 * SlotsToWrite uses it to build the sorted slot list that FirstSlotOn and PointerSlotOnEarlierFile
 * walk. An empty optional or vector means that there is nothing to tell.
 */
#include "insert/insert_warnings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_set>

#include "common/file_warning.h"
#include "common/hex_field.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

// The text bank's first and last file offsets.
constexpr std::int64_t kBankFirst = TextBankOffset;
// Inclusive, hence the - 1. The offset is widened to 64 bits before the addition, so the sum is
// not formed in a narrower type.
constexpr std::int64_t kBankLast = std::int64_t{TextBankOffset} + TextBankSize - 1;

// How many emptied strings the warning names by their lines.
constexpr std::size_t kEmptiedNamed = 3;

InsertWarning Warning(InsertWarningKind kind, std::int64_t line, std::int64_t column,
                      std::string what) {
  InsertWarning warning;
  warning.line = line;
  warning.column = column;
  warning.what = std::move(what);
  warning.kind = kind;
  return warning;
}

}  // namespace

std::string HexOffset(std::int64_t value) {
  char text[32];
  // %llX takes an unsigned value, so the sign is printed apart and the magnitude passed: -16 gives
  // "-" and then "0x10". Sign, prefix, 16 digits and the closing zero byte need 20 characters at
  // most.
  std::snprintf(text, sizeof text, "%s0x%llX", value < 0 ? "-" : "",
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text;
}

namespace {

// The tag a name's slot keeps of its hash: bits other than the ones that
// chose the slot, also where size_t has 32 bits.
std::uint32_t NameTag(std::size_t hash) {
  return static_cast<std::uint32_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32);
}

}  // namespace

// Builds an open-addressing table in which a later label of the same name takes over the slot of
// the earlier one. For the names a, b, a the slot of a ends with index 2 (stored as 3), names_ is
// 2 and last_ is false, true, true.
LastLabels::LastLabels(std::span<const ScriptLabel> labels) : labels_(labels) {
  if (labels.empty()) return;
  // A power of two lets the mask stand in for a modulo, and at least twice the label count keeps
  // half the slots empty, so that each probe loop meets an empty slot and ends. Nine labels need
  // 18, which gives 32 slots.
  std::size_t capacity = 16;
  while (capacity < 2 * labels.size()) capacity *= 2;
  slots_.resize(capacity);
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string_view name = labels[i].name;
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint32_t tag = NameTag(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.label == 0) {
        // The index is stored plus one because 0 marks an empty slot; index + 1 therefore has to
        // fit 32 bits.
        slot = {tag, static_cast<std::uint32_t>(i + 1)};
        ++names_;
        break;
      }
      // The tag is compared first because it lies in the slot itself. Equal tags do not prove
      // equal names, so the name decides.
      if (slot.tag == tag && labels[slot.label - 1].name == name) {
        // The name is already counted, so only the index moves on to this later label; names_
        // stays as it is.
        slot.label = static_cast<std::uint32_t>(i + 1);
        break;
      }
    }
  }
  // Filled only after the table is complete: until the final label is in, an entry may still be
  // replaced by a later one of the same name.
  last_.assign(labels.size(), false);
  for (const Slot& slot : slots_) {
    if (slot.label != 0) last_[slot.label - 1] = true;
  }
}

std::optional<std::size_t> LastLabels::Find(std::string_view name) const {
  // Without slots the mask below would wrap round to the largest size_t and index an empty vector.
  if (slots_.empty()) return std::nullopt;
  // The guess must also be the last label of its name. Without the last_ test, a name declared at
  // 0 and 2 could be answered with 0 here and with 2 by the table. The old next_ is returned, then
  // moved on by one.
  if (next_ < labels_.size() && last_[next_] && labels_[next_].name == name) return next_++;
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const std::uint32_t tag = NameTag(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    // Entries are not removed after the build, so an empty slot on the probe path proves that the
    // name is absent. next_ is left alone, and a missing name does not disturb the guess for the
    // one after it.
    if (slot.label == 0) return std::nullopt;
    if (slot.tag == tag && labels_[slot.label - 1].name == name) {
      // The stored number is index + 1, which is already the index of the following label. It may
      // equal the label count, which the range test at the start of the next lookup catches.
      next_ = slot.label;
      return slot.label - 1;
    }
  }
}

LastLabels LastLabelOf(std::span<const ScriptLabel> labels) { return LastLabels(labels); }

std::vector<InsertWarning> ReadingWarnings(const ScriptLine& line, BlockState block) {
  std::vector<InsertWarning> warnings;
  if (line.loneCarriageReturnColumn > 0) {
    warnings.push_back(Warning(
        InsertWarningKind::kLoneCarriageReturn, line.fileLine, line.loneCarriageReturnColumn,
        "a carriage return without a line feed: editors show a line break here, but the "
        "insertion reads the two parts as one line"));
  }
  // A line of nothing but trimmed bytes has the kind kEmpty. It counts as text only inside a
  // block; outside one there is no string it could belong to.
  const bool text = line.kind == LineKind::kTextLine ||
                    (line.kind == LineKind::kEmpty && block == BlockState::kInside);
  if (text && line.trimmedNulColumn > 0) {
    warnings.push_back(Warning(
        InsertWarningKind::kNulTrimmed, line.fileLine, line.trimmedNulColumn,
        "NUL bytes at the start or end of the line are dropped: write a zero byte as [$00]"));
  }
  if (const std::string_view prefix = DirectivePrefix(line.kind);
      !prefix.empty() && line.kind != LineKind::kLabel) {
    // The word as written: up to white space, or the "=" before a value.
    const std::string_view written = line.text;
    // Labels are left out above because their names go on after the prefix by design. For the
    // other kinds the written word is measured against the prefix: six characters against a prefix
    // of five means that one extra character was passed over.
    std::size_t word = 0;
    while (word < written.size() && !IsWhiteSpace(written[word]) && written[word] != '=') ++word;
    if (word > prefix.size()) {
      std::string what = "'";
      what += ShownText(written.substr(0, word));
      what += "' is read as '";
      what += prefix;
      what += '\'';
      warnings.push_back(Warning(InsertWarningKind::kDirectiveFromLongerWord, line.fileLine,
                                 line.column, std::move(what)));
    }
  }
  return warnings;
}

// Splits the line into its first word, the white space after it and the rest. Nothing but white
// space after the word gives no warning.
std::optional<InsertWarning> DroppedTextWarning(const ScriptLine& line) {
  if (line.kind != LineKind::kText && line.kind != LineKind::kEndt) return std::nullopt;
  // The word as written, then what follows it.
  const std::string_view written = line.text;
  std::size_t word = 0;
  while (word < written.size() && !IsWhiteSpace(written[word])) ++word;
  std::size_t rest = word;
  while (rest < written.size() && IsWhiteSpace(written[rest])) ++rest;
  if (rest >= written.size()) return std::nullopt;
  const std::string_view dropped = written.substr(rest);
  // A remark counts only where it opens the rest of the line: in ".ENDT abc ; note" the whole "abc
  // ; note" is reported.
  if (dropped.starts_with(";") || dropped.starts_with("//")) return std::nullopt;
  std::string what = "'";
  what += ShownText(dropped);
  what += "' after ";
  what += DirectivePrefix(line.kind);
  what += " is not read: a ";
  what += DirectivePrefix(line.kind);
  what += " line holds nothing else";
  // `rest` counts from the start of the line's text, so it is added to the text's column. For
  // ".ENDT abc" in column 1, rest is 6 and the warning points at column 7.
  return Warning(InsertWarningKind::kDirectiveDropsText, line.fileLine,
                 line.column + static_cast<std::int64_t>(rest), std::move(what));
}

std::optional<InsertWarning> LabelInBlockCheck::Check(const ScriptLine& line, BlockState block) {
  std::optional<InsertWarning> warning;
  // Returns before the reset below, so a pending label outlasts empty and comment lines and can
  // still be reported at the text that follows them.
  if (line.kind == LineKind::kEmpty || line.kind == LineKind::kComment) return warning;
  if (pending_ && line.kind == LineKind::kTextLine && block == BlockState::kInside) {
    warning = std::move(pending_);
  }
  // Needed even after the move above, since a moved-from optional still holds a value. A second
  // label directly after the first also drops the first one's warning here, so of several in a row
  // the last is told.
  pending_.reset();
  if (line.kind != LineKind::kLabel || block != BlockState::kInside) return warning;
  // The words after the name (and its ":") are not read at all.
  const std::string_view written = line.text;
  std::size_t name = 0;
  while (name < written.size() && !IsWhiteSpace(written[name]) && written[name] != ':') ++name;
  // One ":" directly after the name belongs to the label and is stepped over; a second one would
  // count as lost text.
  std::size_t rest = name < written.size() && written[name] == ':' ? name + 1 : name;
  while (rest < written.size() && IsWhiteSpace(written[rest])) ++rest;
  // Text after the label's name, as in "_label_x Kaufen", is lost now.
  if (rest < written.size()) {
    // Told at once, whatever line comes next, because the words are already lost. `warning` is
    // empty at this point: it is filled for a text line, and this one is a label.
    return Warning(InsertWarningKind::kLabelInsideBlock, line.fileLine, line.column,
                   "this line of the block begins with '_Label_' and is read as a label: its "
                   "text is not written");
  }
  // A label alone in a block is told when text of the same block follows it,
  // the string's text going on around it.
  pending_ = Warning(InsertWarningKind::kLabelInsideBlock, line.fileLine, line.column,
                     "this line of the block begins with '_Label_' and is read as a label in "
                     "the middle of the string, not as its text");
  return warning;
}

// The blank is noted when its line is read, but whether it mattered shows only at the next text
// line, so a warning returned here belongs to an earlier line than the one passed in.
std::optional<InsertWarning> BlankAtLineEndCheck::Check(const ScriptLine& line, BlockState block) {
  std::optional<InsertWarning> warning;
  // An empty line inside the block keeps the pending blank, as the text lines around it still
  // join. Other lines that are not text of the block, comments among them, clear it at the end of
  // the method.
  if (line.kind == LineKind::kEmpty && block == BlockState::kInside) return warning;
  if (line.kind == LineKind::kTextLine && block == BlockState::kInside) {
    if (pending_ && !line.text.empty()) {
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and fail
      // the last comparison, and a word starting with a non-ASCII character would not count as a
      // letter.
      const auto first = static_cast<unsigned char>(line.text[0]);
      const bool letter =
          (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first >= 0x80;
      if (letter) {
        std::size_t word = 0;
        while (word < line.text.size() && !IsWhiteSpace(line.text[word])) ++word;
        std::string what = "the blank at the end of line " + std::to_string(pending_->line) +
                           " is dropped: the lines join as '";
        what += ShownText(pending_->lastWord);
        what += ShownText(std::string_view(line.text).substr(0, word));
        what += '\'';
        warning = Warning(InsertWarningKind::kBlankDroppedAtLineEnd, pending_->line,
                          pending_->column, std::move(what));
      }
    }
    // A pending blank is compared with one text line only, whether that led to a warning or not.
    // It must be cleared before this line's own blank may take its place.
    pending_.reset();
    // Blanks that end a physical line (not a piece that goes on).
    if (!line.lineGoesOn && line.trimmedAtEnd > 0 && !line.text.empty()) {
      // Walks back to the last white space to get the final word. For "kaufen her," in column 1,
      // start is 7, the word is "her," and the first dropped blank is in column 1 + 11 = 12.
      std::size_t start = line.text.size();
      while (start > 0 && !IsWhiteSpace(line.text[start - 1])) --start;
      pending_ = Pending{line.fileLine, line.column + static_cast<std::int64_t>(line.text.size()),
                         line.text.substr(start)};
    }
    return warning;
  }
  pending_.reset();
  return warning;
}

// `at` must lie within the line's text, as substr throws beyond its end.
InsertWarning LooseRawCodeWarning(const ScriptLine& line, std::size_t at,
                                  const EncodeIndex& index) {
  const std::string_view rest = std::string_view(line.text).substr(at);
  char byte[4];
  // The byte comes from the encoder's own turn at this place, so the message agrees with what the
  // insertion writes.
  std::snprintf(byte, sizeof byte, "%02X", EncodeTurn(rest, index).byte);
  std::string what = "'";
  what += ShownText(rest.substr(0, kRawCodeWidth));
  what += "' is not a raw code '[$HH]': it writes the byte ";
  what += byte;
  what += " in place of these characters";
  return Warning(InsertWarningKind::kLooseRawCode, line.fileLine,
                 line.column + static_cast<std::int64_t>(at), std::move(what));
}

std::optional<InsertWarning> LineSplitCheck::Check(const ScriptLine& line, BlockState block) {
  std::optional<InsertWarning> warning;
  // Says whether this piece may be the left side of the next seam. A fresh line may. A continuing
  // piece may only if the seam before it was compared and changed nothing; after a first change
  // the comparison stops until a new line begins.
  bool follow = !line.continuesLine;
  if (line.continuesLine && piece_) {
    follow = true;
    // The column of the piece's first character before trimming: text in column 258 with 3 blanks
    // trimmed gives seam 255. An empty piece has no text to count back from, so its column is
    // taken as it is.
    const std::int64_t seam = line.text.empty()
                                  ? line.column
                                  : line.column - static_cast<std::int64_t>(line.trimmedAtStart);
    if (const std::optional<Change> change = ChangeAtSeam(*piece_, line, seam)) {
      warning = Warning(InsertWarningKind::kLineSplitChangesText, line.fileLine, change->column,
                        "the line is longer than 254 characters and is read in pieces: the split "
                        "before column " +
                            std::to_string(seam) + " " + change->what);
      follow = false;
    }
  }
  // Cleared only now because ChangeAtSeam reads the piece through a reference.
  piece_.reset();
  if (follow && line.lineGoesOn && line.kind == LineKind::kTextLine &&
      block == BlockState::kInside) {
    // The text is copied, since it is compared during the next call, when the caller may have
    // reused the line.
    piece_ = Piece{line.text, line.column, line.trimmedAtEnd};
  }
  return warning;
}

// What the seam between `before` and `after`, before column `seam`, does
// that reading the line whole would not; nullopt when nothing. The whole
// line's encoder turns are those of the piece before as long as no turn
// runs past the seam.
std::optional<LineSplitCheck::Change> LineSplitCheck::ChangeAtSeam(const Piece& before,
                                                                   const ScriptLine& after,
                                                                   std::int64_t seam) const {
  // Blanks that end the whole line are trimmed off it anyway.
  if (after.text.empty() && !after.lineGoesOn) return std::nullopt;
  // Blanks on both sides of the seam are counted together, and the first of them is trimmedAtEnd
  // columns before it: with seam 255 and 2 blanks trimmed there, the change begins at column 253.
  // From here on nothing was trimmed at the seam, so the two texts can simply be joined.
  if (const std::size_t dropped = before.trimmedAtEnd + after.trimmedAtStart; dropped > 0) {
    return Change{seam - static_cast<std::int64_t>(before.trimmedAtEnd),
                  dropped == 1 ? std::string("drops a blank")
                               : "drops " + std::to_string(dropped) + " blanks"};
  }
  if (after.kind != LineKind::kTextLine) {
    return Change{seam,
                  "makes the rest a " +
                      (after.kind == LineKind::kLabel ? std::string("label")
                                                      : std::string(DirectivePrefix(after.kind))) +
                      " line"};
  }
  const std::string joined = before.text + after.text;
  const std::size_t end = before.text.size();
  // Repeats the encoder's turns over the joined text up to the seam. A turn that ends exactly at
  // the seam is the same in both readings; one that passes it is cut. With end 10, a turn at 8
  // that takes 5 characters reaches 13 and is reported.
  for (std::size_t p = 0; p < end;) {
    const EncodedTurn whole = EncodeTurn(std::string_view(joined).substr(p), index_);
    if (p + whole.consumed > end) {
      return Change{
          before.column + static_cast<std::int64_t>(p),
          "cuts '" + ShownText(std::string_view(joined).substr(p, whole.consumed)) + "' apart"};
    }
    // At least one step, so that a turn which consumes nothing cannot hold the loop in place.
    p += std::max<std::size_t>(whole.consumed, 1);
  }
  // A UTF-8 character across the seam, where the table's texts are not
  // single bytes (for such a table its bytes are characters of their own).
  if (!index_.TableHasSingleBytes()) {
    // A UTF-8 character has at most 4 bytes, so a cut one begins 1 to 3 bytes before the seam. A
    // sequence of 3 bytes that starts 2 before it is longer than `back` and therefore crosses.
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
      const std::size_t at = end - back;
      if (const std::size_t length = Utf8SequenceLength(std::string_view(joined).substr(at));
          length > back) {
        return Change{before.column + static_cast<std::int64_t>(at),
                      "cuts '" + joined.substr(at, length) + "' apart"};
      }
    }
  }
  return std::nullopt;
}

// Goes through the pointers in declaration order and does not merge them: two pointers with the
// same missing name give two warnings, each with its own slot.
std::vector<InsertWarning> PointersWithoutLabel(std::span<const ScriptPointer> pointers,
                                                const LastLabels& labels) {
  std::vector<InsertWarning> warnings;
  for (const ScriptPointer& pointer : pointers) {
    if (labels.contains(pointer.name)) continue;
    warnings.push_back(
        Warning(InsertWarningKind::kPointerWithoutLabel, pointer.fileLine, pointer.column,
                "no label '" + ShownText(pointer.name) + "' in this file: pointer slot " +
                    HexOffset(pointer.slot) + " keeps its bytes"));
  }
  return warnings;
}

// `columns` runs parallel to `strings` and needs an entry for each string that may be reported.
// The range told is the hull of all outside bytes, so with strings on both sides of the bank it
// spans the bank too.
std::optional<InsertWarning> OutsideTextBank(std::span<const InsertedString> strings,
                                             std::span<const std::int32_t> columns) {
  std::optional<std::size_t> first;
  // Starting values that any real offset replaces; they are not printed, because the function
  // returns early when no string lies outside.
  std::int64_t low = INT64_MAX;
  std::int64_t high = INT64_MIN;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const InsertedString& string = strings[i];
    const std::int64_t from = string.offset;
    // No - 1 here, because the length byte at the offset comes on top of `length`: offset 100 with
    // length 5 covers 100 to 105.
    const std::int64_t to = from + string.length;  // its last byte
    bool outside = false;
    if (from < kBankFirst) {
      low = std::min(low, from);
      // Cut off at the bank's edge so that only outside bytes count. A string from 2 bytes before
      // the bank to 2 bytes into it adds just those first 2. The test for the far end is separate,
      // as one string may pass both edges.
      high = std::max(high, std::min(to, kBankFirst - 1));
      outside = true;
    }
    if (to > kBankLast) {
      low = std::min(low, std::max(from, kBankLast + 1));
      high = std::max(high, to);
      outside = true;
    }
    if (outside && !first) first = i;
  }
  if (!first) return std::nullopt;
  return Warning(InsertWarningKind::kOutsideTextBank, strings[*first].firstLine, columns[*first],
                 "strings written outside the text bank (" + HexOffset(kBankFirst) + " to " +
                     HexOffset(kBankLast) + "), at " + HexOffset(low) + " to " + HexOffset(high));
}

// The entries of `emptied` must be valid indices into both `strings` and `columns`.
std::optional<InsertWarning> StringsEmptied(std::span<const InsertedString> strings,
                                            std::span<const std::int32_t> columns,
                                            std::span<const std::size_t> emptied) {
  if (emptied.empty()) return std::nullopt;
  std::string lines;
  for (std::size_t k = 0; k < emptied.size() && k < kEmptiedNamed; ++k) {
    // " and " goes before the last line number only when the list is complete. Three strings give
    // "4, 9 and 12"; five give "4, 9, 12", and the " and 2 more" is added below.
    if (k > 0) lines += k + 1 == emptied.size() ? " and " : ", ";
    lines += std::to_string(strings[emptied[k]].firstLine);
  }
  if (emptied.size() > kEmptiedNamed) {
    lines += " and " + std::to_string(emptied.size() - kEmptiedNamed) + " more";
  }
  const InsertedString& firstEmptied = strings[emptied.front()];
  return Warning(InsertWarningKind::kStringsEmptied, firstEmptied.firstLine,
                 columns[emptied.front()],
                 std::to_string(emptied.size()) + (emptied.size() == 1 ? " string" : " strings") +
                     " of the image written empty by empty blocks (" +
                     (emptied.size() == 1 ? "line " : "lines ") + lines + ")");
}

WrittenSlots SlotsToWrite(std::span<const ScriptPointer> pointers, const LastLabels& labels) {
  WrittenSlots slots;
  for (std::size_t p = 0; p < pointers.size(); ++p) {
    if (labels.contains(pointers[p].name)) slots.emplace_back(pointers[p].slot, p);
  }
  // Sorted by slot, then by pointer index. The binary search in FirstSlotOn relies on this order.
  std::sort(slots.begin(), slots.end());
  return slots;
}

// The returned SlotHit points into `strings`, so it is valid only as long as the caller's array.
std::optional<SlotHit> FirstSlotOn(const WrittenSlots& slots,
                                   std::span<const InsertedString> strings) {
  if (slots.empty() || strings.empty()) return std::nullopt;
  std::optional<SlotHit> hit;
  for (const InsertedString& string : strings) {
    // The search starts at offset - 1 because a slot there puts its second byte on the length
    // byte. A string at 100 with length 5 is hit by the slots 99 to 105. Index 0 in the search key
    // sorts before the other pointers of the same slot, so none is skipped.
    const std::int64_t last = std::int64_t{string.offset} + string.length;
    // A slot's two bytes: it lies on the string when slot + 1 >= offset
    // and slot <= last.
    auto at = std::lower_bound(slots.begin(), slots.end(),
                               std::pair<std::int32_t, std::size_t>{string.offset - 1, 0});
    for (; at != slots.end() && at->first <= last; ++at) {
      // The slots come by offset, not by declaration, so the smallest pointer index has to be
      // kept. With a strict "less than", a pointer that lies on two strings stays with the one
      // found first.
      if (!hit || at->second < hit->pointer) hit = SlotHit{at->second, &string};
    }
  }
  return hit;
}

std::optional<InsertWarning> PointerSlotsOutsideTextBank(std::span<const ScriptPointer> pointers,
                                                         const LastLabels& labels) {
  std::optional<std::size_t> first;
  std::int64_t low = INT64_MAX;
  std::int64_t high = INT64_MIN;
  for (std::size_t p = 0; p < pointers.size(); ++p) {
    const std::int64_t slot = pointers[p].slot;
    if (!labels.contains(pointers[p].name)) continue;
    // Both bytes must be in the bank: a slot at kBankLast fails, as its second byte is one past
    // the end. The range below takes in whole slots, here from kBankLast to kBankLast + 1.
    if (slot >= kBankFirst && slot + 1 <= kBankLast) continue;
    low = std::min(low, slot);
    high = std::max(high, slot + 1);
    if (!first) first = p;
  }
  if (!first) return std::nullopt;
  return Warning(InsertWarningKind::kPointerSlotsOutsideTextBank, pointers[*first].fileLine,
                 pointers[*first].column,
                 "pointer slots written outside the text bank (" + HexOffset(kBankFirst) + " to " +
                     HexOffset(kBankLast) + "), at " + HexOffset(low) + " to " + HexOffset(high));
}

std::optional<InsertWarning> PointerSlotOnEarlierFile(std::span<const ScriptPointer> pointers,
                                                      const WrittenSlots& slots,
                                                      const EarlierStrings& earlier) {
  if (earlier.empty()) return std::nullopt;
  // Of the slot's two bytes, the one the latest file wrote over, and of one
  // file's strings the first.
  std::optional<std::size_t> pointer;
  std::optional<EarlierStrings::Hit> hit;
  for (const auto& [slot, p] : slots) {
    // The slots are sorted by offset, so a later entry may have been declared earlier. Pointers
    // declared after the best hit so far are passed over without a lookup, which is why a find
    // below can replace the hit unconditionally.
    if (pointer && p > *pointer) continue;
    std::optional<EarlierStrings::Hit> found = earlier.At(slot);
    // The slot's second byte may lie on another string than the first. It wins if a later file
    // wrote it or, within one file, if its string has the lower index.
    if (const std::optional<EarlierStrings::Hit> second = earlier.At(std::int64_t{slot} + 1)) {
      if (!found || second->file > found->file ||
          (second->file == found->file && second->index < found->index)) {
        found = second;
      }
    }
    if (found) {
      pointer = p;
      hit = found;
    }
  }
  if (!hit) return std::nullopt;
  const ScriptPointer& at = pointers[*pointer];
  return Warning(InsertWarningKind::kPointerSlotOnEarlierFile, at.fileLine, at.column,
                 "pointer slot " + HexOffset(at.slot) + " inside a string that '" + *hit->path +
                     "' wrote (" + HexOffset(hit->string.offset) + " to " +
                     HexOffset(std::int64_t{hit->string.offset} + hit->string.length) + ")");
}

// `lastLabels` must have been built from these same `labels`: its indices are used on them, and
// the result of Find is dereferenced without a test.
std::vector<InsertWarning> LabelsDefinedAgain(std::span<const ScriptLabel> labels,
                                              std::span<const ScriptPointer> pointers,
                                              const LastLabels& lastLabels) {
  std::vector<InsertWarning> warnings;
  // A name declared twice needs two labels, and a pointer that names it.
  if (pointers.empty() || lastLabels.size() == labels.size()) return warnings;
  std::unordered_set<std::string_view> named;
  for (const ScriptPointer& pointer : pointers) named.insert(pointer.name);
  std::unordered_set<std::string_view> told;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const ScriptLabel& label = labels[i];
    const std::size_t last = *lastLabels.Find(label.name);
    // The insertion comes last in the condition, so a name is marked as told only when its warning
    // follows. With one name at 0, 2 and 5, index 0 is reported, 2 is already told and 5 is the
    // last itself.
    if (last == i || !named.contains(label.name) || !told.insert(label.name).second) continue;
    warnings.push_back(Warning(InsertWarningKind::kLabelDefinedAgain, label.fileLine, label.column,
                               "label " + ShownText(label.name) + " is defined again on line " +
                                   std::to_string(labels[last].fileLine) +
                                   ": the pointers take this one"));
  }
  return warnings;
}

// Takes the runs in the order given and stops at the first one that overlaps an earlier run.
std::optional<InsertWarning> WriteRunsOverlapping(std::span<const WriteRun> runs) {
  if (runs.size() < 2) return std::nullopt;
  // The runs before, from -> to; they do not overlap one another.
  std::map<std::int64_t, std::int64_t> before;
  for (const WriteRun& run : runs) {
    // As the stored runs do not overlap, checking the two neighbours of run.from is enough. Ends
    // are exclusive: a run that starts at 20 after one from 10 to 20 touches it without
    // overlapping.
    const auto next = before.lower_bound(run.from);
    const bool onPrevious = next != before.begin() && std::prev(next)->second > run.from;
    const bool onNext = next != before.end() && next->first < run.to;
    if (onPrevious || onNext) {
      const std::int64_t from = onPrevious ? run.from : next->first;
      // The last earlier run that starts before run.to bounds the range; the overlap just found
      // guarantees that there is one. With 10 to 20 and 30 to 40 stored, a run from 15 to 35 gives
      // 15 to 35, the gap between them included, and the message names the last byte, 34.
      const std::int64_t to = std::min(run.to, std::prev(before.lower_bound(run.to))->second);
      return Warning(InsertWarningKind::kStartTextMovesBack, run.fileLine, run.column,
                     "this .START-TEXT moves back over strings the file already wrote: the "
                     "strings after it overwrite " +
                         HexOffset(from) + " to " + HexOffset(to - 1));
    }
    before.emplace(run.from, run.to);
  }
  return std::nullopt;
}

}  // namespace h4
