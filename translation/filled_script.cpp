#include "translation/filled_script.h"

#include <stdexcept>
#include <string_view>

#include "common/hex_field.h"
#include "decode/script_template.h"
#include "insert/script_reader.h"

namespace h4 {

namespace {

constexpr std::size_t kRawWidth = kRawCodeWidth;

// Whether the script reader's trimming would cut into the line at its end, or
// at its start.
bool TrimmedAtEnd(std::string_view line) {
  const std::string_view kept = TrimLine(line);
  return kept.data() + kept.size() != line.data() + line.size();
}
bool TrimmedAtStart(std::string_view line) {
  const std::string_view kept = TrimLine(line);
  return kept.empty() || kept.data() != line.data();
}

// Whether the reader takes a line for a comment outside a block. Inside one
// it is text, but a line that reads as a comment to the eye (or to the
// reader, should its block's .TEXT line be lost in editing) would be
// misread; such lines begin with their first code in the "[$HH]" form
// instead.
bool ReadsAsComment(std::string_view line) {
  return ClassifyLine(line, BlockState::kOutside).kind == LineKind::kComment;
}

// Makes the lines of one string. Every decision about a code is checked
// against the script reader and the encoder themselves, so whatever the
// table holds, a line is kept only once it reads back exactly.
class LineFiller {
 public:
  LineFiller(const CharTable& table, const EncodeIndex& index) : table_(table), index_(index) {}

  // Appends the lines of `codes` to `lines`: each line takes codes while
  // their first forms fit in kFilledLineTextWidth characters, and is split
  // in halves again while its final form is longer than kFilledLineMaxWidth.
  void Fill(std::span<const std::uint8_t> codes, std::vector<std::string>& lines) const {
    std::size_t begin = 0;
    while (begin < codes.size()) {
      std::size_t end = begin;
      std::size_t width = 0;
      do {
        width += FirstWidth(codes[end]);
        ++end;
      } while (end < codes.size() && width + FirstWidth(codes[end]) <= kFilledLineTextWidth);
      FillWithin(codes.subspan(begin, end - begin), lines);
      begin = end;
    }
  }

 private:
  const std::string& TextOf(std::uint8_t code) const { return table_.DecodeTable[code]; }

  // Whether a code's table text can stand in a script line at all: it has
  // one, no character of it ends or drops out of a line when the script is
  // read, and it leaves room for other codes on the line.
  bool Carriable(std::uint8_t code) const {
    const std::string& text = TextOf(code);
    return !text.empty() && text.size() <= kFilledLineTextWidth &&
           text.find_first_of("\r\n\x1A") == std::string::npos;
  }

  std::size_t FirstWidth(std::uint8_t code) const {
    return Carriable(code) ? TextOf(code).size() : kRawWidth;
  }

  void FillWithin(std::span<const std::uint8_t> codes, std::vector<std::string>& lines) const {
    std::string line = FaithfulLine(codes);
    if (line.size() <= kFilledLineMaxWidth || codes.size() == 1) {
      lines.push_back(std::move(line));
      return;
    }
    const std::size_t half = codes.size() / 2;
    FillWithin(codes.first(half), lines);
    FillWithin(codes.subspan(half), lines);
  }

  // The line of `codes` (not empty) that reads back as exactly these codes.
  // It starts from the table texts and reads the line as the insertion
  // reads a line inside a block: each code that does not come back as
  // itself, from its own characters, takes the "[$HH]" form; so do the codes
  // at either end when trimming would cut into them, and the first code when
  // the line would be read as a directive or label or looks like a comment. A code's form depends
  // on the characters after it too, so the reading is repeated until a whole reading changes
  // nothing. This ends: a code in the "[$HH]" form always comes back, so each reading but the last
  // changes one more code, and a line of nothing but such forms is exact.
  std::string FaithfulLine(std::span<const std::uint8_t> codes) const {
    std::vector<bool> raw(codes.size());
    std::string line;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      raw[i] = !Carriable(codes[i]);
      if (raw[i]) {
        AppendRawForm(line, codes[i]);
      } else {
        line += TextOf(codes[i]);
      }
    }
    const std::size_t last = codes.size() - 1;
    for (;;) {
      bool changed = false;
      // A code in the "[$HH]" form begins with "[" and ends with "]", so
      // only a table text can lose characters to trimming or start a
      // directive.
      if (TrimmedAtEnd(line)) {
        MakeRaw(line, line.size() - TextOf(codes[last]).size(), codes[last]);
        raw[last] = true;
        changed = true;
      }
      if (TrimmedAtStart(line) || ReadsAsComment(line) ||
          ClassifyLine(line, BlockState::kInside).kind != LineKind::kTextLine) {
        MakeRaw(line, 0, codes[0]);
        raw[0] = true;
        changed = true;
      }
      std::size_t pos = 0;
      for (std::size_t i = 0; i < codes.size(); ++i) {
        const EncodedTurn turn = EncodeTurn(std::string_view(line).substr(pos), index_);
        if (turn.byte != codes[i] ||
            turn.consumed != (raw[i] ? kRawWidth : TextOf(codes[i]).size())) {
          if (raw[i]) throw std::logic_error("FilledLines: a [$HH] form did not read back");
          MakeRaw(line, pos, codes[i]);
          raw[i] = true;
          changed = true;
        }
        pos += raw[i] ? kRawWidth : TextOf(codes[i]).size();
      }
      if (!changed) return line;
    }
  }

  static void AppendRawForm(std::string& line, std::uint8_t code) { AppendRawCode(line, code); }

  // Replaces the table text of `code`, which starts at `pos`, with its
  // "[$HH]" form.
  void MakeRaw(std::string& line, std::size_t pos, std::uint8_t code) const {
    std::string form;
    AppendRawForm(form, code);
    line.replace(pos, TextOf(code).size(), form);
  }

  const CharTable& table_;
  const EncodeIndex& index_;
};

}  // namespace

std::vector<std::string> FilledLines(std::span<const std::uint8_t> codes, const CharTable& table,
                                     const EncodeIndex& index) {
  std::vector<std::string> lines;
  LineFiller(table, index).Fill(codes, lines);
  return lines;
}

std::string BuildFilledScript(RomImage& rom, const CharTable& table) {
  const EncodeIndex index(table);
  const LineFiller filler(table, index);
  std::vector<std::string> lines;
  return BuildScriptWithBlocks(
      rom, table,
      [&](std::string& out, std::span<const std::uint8_t> codes) {
        if (codes.empty()) {
          out += "\r\n";
          return;
        }
        lines.clear();
        filler.Fill(codes, lines);
        for (const std::string& line : lines) {
          out += line;
          out += "\r\n";
        }
      },
      PastEndString::kLeaveOut);
}

}  // namespace h4
