#include "insert/script_inserter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/file_warning.h"
#include "common/hex_field.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/unique_file.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "insert/emptied_strings.h"
#include "insert/script_reader.h"
#include "insert/write_room.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

// "offse" as the program has always written it: users' logs and scripts
// that read the Log rely on the words as they stand.
constexpr char kNoStartingOffset[] =
    "File Write Request: No STARTING offse declared for insertion.";

// The bytes of RomData that one file is about to overwrite, saved so that a
// failed file can be undone. Every write of the file is preceded by a Save of
// its range, except the length byte's increments by the encoder, whose byte
// was saved when its .TEXT line wrote it. So for every byte the file changed,
// the earliest span that covers it holds its value from before the file, and
// restoring the spans latest first ends with exactly those values.
class WriteJournal {
 public:
  // `loaded` (may be nullptr) is told of every range before it is written.
  WriteJournal(std::vector<std::uint8_t>& data, LoadedBytes* loaded)
      : data_(data), loaded_(loaded) {}

  // Saves RomData[from, to), clipped to the buffer.
  void Save(std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(data_.size()));
    if (from >= to) return;
    if (loaded_ != nullptr) {
      loaded_->KeepBefore(data_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    }
    spans_.push_back({static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)});
    saved_.insert(saved_.end(), data_.begin() + from, data_.begin() + to);
  }

  // RomData[from, to) as it was before the first Save, into `bytes` (whose
  // storage is reused): the bytes now there, with every saved byte put back,
  // the latest span first.
  void Before(std::int64_t from, std::int64_t to, std::vector<std::uint8_t>& bytes) const {
    bytes.assign(data_.begin() + from, data_.begin() + to);
    std::size_t end = saved_.size();
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
      end -= span->size;
      const std::int64_t first =
          std::max<std::int64_t>(from, static_cast<std::int64_t>(span->offset));
      const std::int64_t last =
          std::min<std::int64_t>(to, static_cast<std::int64_t>(span->offset + span->size));
      for (std::int64_t at = first; at < last; ++at) {
        bytes[static_cast<std::size_t>(at - from)] =
            saved_[end + static_cast<std::size_t>(at) - span->offset];
      }
    }
  }

  // Puts every saved byte back, the latest span first.
  void Restore() {
    std::size_t end = saved_.size();
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
      end -= span->size;
      std::copy_n(saved_.begin() + static_cast<std::ptrdiff_t>(end), span->size,
                  data_.begin() + static_cast<std::ptrdiff_t>(span->offset));
    }
  }

 private:
  struct Span {
    std::size_t offset;
    std::size_t size;
  };
  std::vector<std::uint8_t>& data_;
  LoadedBytes* loaded_;
  std::vector<std::uint8_t> saved_;
  std::vector<Span> spans_;
};

// Passes each Log line on, and keeps the lines, so that the report can
// give a failure's own lines and count the file's lines from what was
// logged.
class LogKeeper final : public LogSink {
 public:
  explicit LogKeeper(LogSink& window) : window_(window) {}

  void AppendLog(const std::string& line) override {
    lines_.push_back(line);
    window_.AppendLog(line);
  }

  // Every line appended so far, the first one first.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  LogSink& window_;
  std::vector<std::string> lines_;
};

struct LabelEntry {
  std::string name;
  std::uint16_t address;
  // Its label line, as an editor counts it.
  std::int64_t fileLine;
  std::int64_t column;
};

// The bytes written from one .START-TEXT line on, up to the next one or the
// end of the file: RomData[from, to).
struct WriteRun {
  std::int64_t from;
  std::int64_t to;
  // Its .START-TEXT line, as an editor counts it.
  std::int64_t fileLine;
  std::int64_t column;
};

struct PointerEntry {
  std::string name;
  std::int32_t slot;
  // Its .POINTER line: the count of reads, and where it is in the editor.
  std::int64_t lineNumber;
  std::int64_t fileLine;
  std::int64_t column;
};

std::string Hex(std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s0x%llX", value < 0 ? "-" : "",
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text;
}

// The text bank's first and last file offsets.
constexpr std::int64_t kBankFirst = TextBankOffset;
constexpr std::int64_t kBankLast = std::int64_t{TextBankOffset} + TextBankSize - 1;

// How many emptied strings the warning names by their lines.
constexpr std::size_t kEmptiedNamed = 3;

// The insertion of one file, walking its lines once. Until something fails
// each line does what the script says: it writes, logs, and records the
// failure. From the failure on, the same walk goes on through the rest of the
// file without writing or logging anything, counting the bytes every string
// would take (a character without a match counts no byte), so that the
// report tells how much room the whole file needs. PtrListOffset, which
// outlives the file, is left as the failure found it.
class ScriptInserter {
 public:
  ScriptInserter(RomImage& rom, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, LogSink& window,
                 InsertFileReport& report, std::span<const InsertFileReport> earlier)
      : earlier_(earlier),
        rom_(rom),
        data_(rom.Buffers ? rom.Buffers->RomData : noData_),
        index_(index),
        PtrListOffset_(PtrListOffset),
        window_(window),
        report_(report),
        journal_(data_, rom.Buffers ? &rom.Buffers->Loaded : nullptr) {}

  BlockState Block() const { return block_; }
  bool Writing() const { return writing_; }

  // Acts on one line, or only measures it once something has failed.
  void Walk(const ScriptLine& line) {
    lastLine_ = line.fileLine;
    if (!sawUtf8_ && index_.TableIsUtf8()) sawUtf8_ = HoldsUtf8Character(line.text);
    WarnAboutReading(line);
    switch (line.kind) {
      case LineKind::kEmpty:
      case LineKind::kComment:
        return;
      case LineKind::kText:
        sawTextBlock_ = true;
        OpenString(line);
        return;
      case LineKind::kEndt:
        CloseBlock(line);
        return;
      case LineKind::kStartText:
        EndWriteRun();
        run_ = WriteRun{line.value, line.value, line.fileLine, line.column};
        startTextRead_ = true;
        StartOffset_ = line.value;
        MoveTo(line.value);
        return;
      case LineKind::kEndText:
        EndOffset_ = line.value;
        return;
      case LineKind::kPtrList:
        if (writing_) PtrListOffset_ = line.value;
        return;
      case LineKind::kPointer:
        if (writing_) DeclarePointer(line);
        return;
      case LineKind::kLabel:
        // While writing, WritePos lies inside the image, so it fits in 32 bits.
        // Met while measuring, a label only counts for the warnings: the
        // pointers are never written then.
        labels_.push_back(
            {line.name,
             writing_ ? FileOffsetToCpu(static_cast<std::int32_t>(WritePos_)) : std::uint16_t{0},
             line.fileLine, line.column});
        pendingLabel_ = line.name;
        return;
      case LineKind::kTextLine:
        EncodeLine(line);
        return;
    }
  }

  // At the end of a file read whole while nothing failed: refuses a pointer
  // slot that lies inside the bytes the file wrote as strings, then writes
  // every label's address into the slots of the pointers that name it.
  // Returns 0, or -1 after the failure has been logged and recorded.
  int Finish() {
    if (CheckSlotsClearOfStrings() != 0) return -1;
    ResolvePointers();
    return 0;
  }

  // Records a failure that is not the encoder's; the walk only measures from
  // now on.
  void Fail(InsertFailureKind kind, const ScriptLine& line, std::string what) {
    Fail(InsertFailure{kind, line.fileLine, line.column, std::move(what)});
  }
  void Fail(InsertFailure failure) {
    report_.failure = std::move(failure);
    writing_ = false;
  }

  // The warnings about the whole file, once it has been read, added to those
  // of its lines and put in the order of their lines (those of the whole
  // file last). Run before Undo: the image's bytes from before the file come
  // from the journal.
  void AddFileWarnings(const ScriptReader& reader) {
    std::vector<InsertWarning>& warnings = report_.warnings;
    if (const auto& mark = reader.EndMarkMet(); mark && mark->bytesFollow) {
      Warn(InsertWarningKind::kEndMarkCutsFile, mark->line, mark->column,
           "a 0x1A byte ends the file here: the bytes after it are not read");
    }
    const std::unordered_map<std::string_view, std::size_t>& labelNames = LastLabelOf();
    for (const PointerEntry& pointer : pointers_) {
      if (labelNames.contains(pointer.name)) continue;
      Warn(InsertWarningKind::kPointerWithoutLabel, pointer.fileLine, pointer.column,
           "no label '" + ShownText(pointer.name) + "' in this file: pointer slot " +
               Hex(pointer.slot) + " keeps its bytes");
    }
    WarnOutsideTextBank();
    WarnEmptiedStrings();
    WarnPointerSlots();
    WarnLabelsDefinedAgain();
    WarnWriteRunsOverlapping();
    if (block_ == BlockState::kInside && !report_.strings.empty()) {
      Warn(InsertWarningKind::kFileEndsInsideBlock, lastLine_, 1,
           "the file ends inside the .TEXT block of line " +
               std::to_string(report_.strings.back().firstLine) + ": it has no .ENDT");
    }
    std::stable_sort(
        warnings.begin(), warnings.end(), [](const InsertWarning& a, const InsertWarning& b) {
          const auto key = [](const InsertWarning& w) { return w.line > 0 ? w.line : INT64_MAX; };
          return key(a) < key(b);
        });
    if (!sawTextBlock_) {
      Warn(InsertWarningKind::kNoTextBlock, 0, 0, "the script holds no .TEXT block");
    }
  }

  void Undo() { journal_.Restore(); }

  void FillReport() {
    report_.StartOffset = StartOffset_;
    report_.EndOffset = EndOffset_;
  }

 private:
  void Warn(InsertWarningKind kind, std::int64_t line, std::int64_t column, std::string what) {
    InsertWarning warning;
    warning.line = line;
    warning.column = column;
    warning.what = std::move(what);
    warning.kind = kind;
    report_.warnings.push_back(std::move(warning));
  }

  // A .START-TEXT of -1 ($FFFFFFFF) reads as no .START-TEXT at all, and the
  // Log says so as it always has; the failure says what it is.
  void FailWithoutStart(const ScriptLine& line, const char* what) {
    if (startTextRead_) {
      Fail(InsertFailureKind::kOutsideImage, line, OutsideImageWhat(-1));
    } else {
      Fail(InsertFailureKind::kNoStartingOffset, line, what);
    }
  }

  // What reading a line did to it that an editor hardly shows its user.
  void WarnAboutReading(const ScriptLine& line) {
    if (line.loneCarriageReturnColumn > 0) {
      Warn(InsertWarningKind::kLoneCarriageReturn, line.fileLine, line.loneCarriageReturnColumn,
           "a carriage return without a line feed: editors show a line break here, but the "
           "insertion reads the two parts as one line");
    }
    const bool text = line.kind == LineKind::kTextLine ||
                      (line.kind == LineKind::kEmpty && block_ == BlockState::kInside);
    if (text && line.trimmedNulColumn > 0) {
      Warn(InsertWarningKind::kNulTrimmed, line.fileLine, line.trimmedNulColumn,
           "NUL bytes at the start or end of the line are dropped: write a zero byte as [$00]");
    }
    if (const std::string_view prefix = DirectivePrefix(line.kind);
        !prefix.empty() && line.kind != LineKind::kLabel) {
      // The word as written: up to white space, or the "=" before a value.
      const std::string_view written = line.text;
      std::size_t word = 0;
      while (word < written.size() && !IsWhiteSpace(written[word]) && written[word] != '=') ++word;
      if (word > prefix.size()) {
        Warn(InsertWarningKind::kDirectiveFromLongerWord, line.fileLine, line.column,
             "'" + ShownText(written.substr(0, word)) + "' is read as '" + std::string(prefix) +
                 "'");
      }
    }
    WarnSplit(line);
  }

  // A text line longer than one read comes in pieces, each trimmed and
  // encoded on its own. At each seam, while the pieces so far encode as the
  // whole line would, the seam is checked: whether it drops blanks, makes
  // the rest of the line a directive, or cuts one turn of the encoder (a raw
  // code, a table entry, a UTF-8 character) in two. One warning per line, at
  // the first character the seam changes.
  void WarnSplit(const ScriptLine& line) {
    bool follow = !line.continuesLine;
    if (line.continuesLine && splitPiece_) {
      follow = true;
      const std::int64_t seam = line.text.empty()
                                    ? line.column
                                    : line.column - static_cast<std::int64_t>(line.trimmedAtStart);
      if (const std::optional<SeamChange> change = ChangeAtSeam(*splitPiece_, line, seam)) {
        Warn(InsertWarningKind::kLineSplitChangesText, line.fileLine, change->column,
             "the line is longer than 254 characters and is read in pieces: the split before "
             "column " +
                 std::to_string(seam) + " " + change->what);
        follow = false;
      }
    }
    splitPiece_.reset();
    if (follow && line.lineGoesOn && line.kind == LineKind::kTextLine &&
        block_ == BlockState::kInside) {
      splitPiece_ = SplitPiece{line.text, line.column, line.trimmedAtEnd};
    }
  }

  struct SplitPiece {
    std::string text;         // trimmed
    std::int64_t column = 1;  // where the trimmed text begins
    std::size_t trimmedAtEnd = 0;
  };

  struct SeamChange {
    std::int64_t column;  // the first character changed
    std::string what;
  };

  // What the seam between `before` and `after`, before column `seam`, does
  // that reading the line whole would not; nullopt when nothing. The whole
  // line's encoder turns are those of the piece before as long as no turn
  // runs past the seam.
  std::optional<SeamChange> ChangeAtSeam(const SplitPiece& before, const ScriptLine& after,
                                         std::int64_t seam) const {
    // Blanks that end the whole line are trimmed off it anyway.
    if (after.text.empty() && !after.lineGoesOn) return std::nullopt;
    if (const std::size_t dropped = before.trimmedAtEnd + after.trimmedAtStart; dropped > 0) {
      return SeamChange{seam - static_cast<std::int64_t>(before.trimmedAtEnd),
                        dropped == 1 ? std::string("drops a blank")
                                     : "drops " + std::to_string(dropped) + " blanks"};
    }
    if (after.kind != LineKind::kTextLine) {
      return SeamChange{
          seam, "makes the rest a " +
                    (after.kind == LineKind::kLabel ? std::string("label")
                                                    : std::string(DirectivePrefix(after.kind))) +
                    " line"};
    }
    const std::string joined = before.text + after.text;
    const std::size_t end = before.text.size();
    for (std::size_t p = 0; p < end;) {
      const EncodedTurn whole = EncodeTurn(std::string_view(joined).substr(p), index_);
      if (p + whole.consumed > end) {
        return SeamChange{
            before.column + static_cast<std::int64_t>(p),
            "cuts '" + ShownText(std::string_view(joined).substr(p, whole.consumed)) + "' apart"};
      }
      p += std::max<std::size_t>(whole.consumed, 1);
    }
    // A UTF-8 character across the seam, where the table's texts are not
    // single bytes (for such a table its bytes are characters of their own).
    if (!index_.TableHasSingleBytes()) {
      for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        const std::size_t at = end - back;
        if (const std::size_t length = Utf8SequenceLength(std::string_view(joined).substr(at));
            length > back) {
          return SeamChange{before.column + static_cast<std::int64_t>(at),
                            "cuts '" + joined.substr(at, length) + "' apart"};
        }
      }
    }
    return std::nullopt;
  }

  void EndWriteRun() {
    if (run_ && WritePos_ > run_->from) {
      run_->to = WritePos_;
      runs_.push_back(*run_);
    }
    run_.reset();
  }

  // One warning at the first .START-TEXT whose strings overwrite bytes that
  // strings of the same file wrote before it.
  void WarnWriteRunsOverlapping() {
    EndWriteRun();
    // The runs before, from -> to; they do not overlap one another.
    std::map<std::int64_t, std::int64_t> before;
    for (const WriteRun& run : runs_) {
      const auto next = before.lower_bound(run.from);
      const bool onPrevious = next != before.begin() && std::prev(next)->second > run.from;
      const bool onNext = next != before.end() && next->first < run.to;
      if (onPrevious || onNext) {
        const std::int64_t from = onPrevious ? run.from : next->first;
        const std::int64_t to = std::min(run.to, std::prev(before.lower_bound(run.to))->second);
        Warn(InsertWarningKind::kStartTextMovesBack, run.fileLine, run.column,
             "this .START-TEXT moves back over strings the file already wrote: the strings "
             "after it overwrite " +
                 Hex(from) + " to " + Hex(to - 1));
        return;
      }
      before.emplace(run.from, run.to);
    }
  }

  void MoveTo(std::int64_t position) {
    WritePos_ = position;
    report_.HighestWritePos = std::max(report_.HighestWritePos, WritePos_);
  }

  void AddString(const ScriptLine& line) {
    report_.strings.push_back(
        {static_cast<std::int32_t>(std::clamp<std::int64_t>(WritePos_, INT32_MIN, INT32_MAX)), 0,
         std::move(pendingLabel_), line.fileLine, line.fileLine});
    stringColumns_.push_back(
        static_cast<std::int32_t>(std::min<std::int64_t>(line.column, INT32_MAX)));
    pendingLabel_.clear();
  }

  void CloseBlock(const ScriptLine& line) {
    if (block_ == BlockState::kInside && !report_.strings.empty()) {
      report_.strings.back().lastLine = line.fileLine;
    }
    block_ = BlockState::kOutside;
  }

  void OpenString(const ScriptLine& line) {
    if (writing_ && WriteString(line) == 0) return;
    // Measured: the string's length byte counts, unwritten.
    if (StartOffset_ == -1) return;
    AddString(line);
    MoveTo(WritePos_ + 1);
    block_ = BlockState::kInside;
  }

  // The checks of a .TEXT line, then its length byte 0. Returns 0, or -1
  // after its failure has been logged and recorded.
  int WriteString(const ScriptLine& line) {
    if (CheckWriteRoom(WritePos_ + 1, line.lineNumber, EndOffset_, window_) != 0) {
      Fail(InsertFailureKind::kNoRoom, line, NoRoomWhat());
      return -1;
    }
    if (StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      FailWithoutStart(line, "a string before the file's .START-TEXT");
      return -1;
    }
    if (CheckWriteInImage(WritePos_, line.lineNumber, rom_, window_) != 0) {
      Fail(InsertFailureKind::kOutsideImage, line, OutsideImageWhat(WritePos_));
      return -1;
    }
    if (CheckWritePastHeader(WritePos_, line.lineNumber, window_) != 0) {
      Fail(InsertFailureKind::kInHeader, line, InHeaderWhat("write position", WritePos_));
      return -1;
    }

    journal_.Save(WritePos_, WritePos_ + 1);
    LengthByte_ = &data_[static_cast<std::size_t>(WritePos_)];
    *LengthByte_ = 0;
    rom_.RomModified = true;
    AddString(line);
    // Below RomSize, which is at most the largest 32-bit value: no overflow.
    MoveTo(WritePos_ + 1);
    block_ = BlockState::kInside;
    return 0;
  }

  void EncodeLine(const ScriptLine& line) {
    if (writing_) {
      WriteLine(line);
      return;
    }
    if (block_ != BlockState::kInside || StartOffset_ == -1 || report_.strings.empty()) return;
    report_.strings.back().lastLine = line.fileLine;
    MeasureText(line, 0);
  }

  void WriteLine(const ScriptLine& line) {
    if (block_ != BlockState::kInside || StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      if (block_ == BlockState::kInside) {
        FailWithoutStart(line, "text before the file's .START-TEXT");
      } else {
        Fail(InsertFailureKind::kOutsideBlock, line,
             "text outside a .TEXT block (or a misspelt directive)");
      }
      return;
    }
    // The encoder writes only from WritePos on, one byte per character at
    // most, besides the length byte saved by the .TEXT line. While writing,
    // WritePos lies inside the image (or at its end), so it fits in 32 bits.
    journal_.Save(WritePos_, WritePos_ + static_cast<std::int64_t>(line.text.size()));
    const auto before = static_cast<std::int32_t>(WritePos_);
    std::int32_t WritePos = before;
    EncodeStop stop;
    looseRawCodes_.clear();
    const int result = EncodeTextLine(line.text, rom_, WritePos, *LengthByte_, line.lineNumber,
                                      EndOffset_, index_, window_, &stop, &looseRawCodes_);
    for (const std::size_t at : looseRawCodes_) WarnLooseRawCode(line, at);
    if (WritePos != before) rom_.RomModified = true;
    report_.strings.back().length += WritePos - before;
    report_.strings.back().lastLine = line.fileLine;
    MoveTo(WritePos);
    if (result != 0) {
      Fail(EncoderFailure(line, stop));
      // A character without a match counts no byte.
      MeasureText(line, stop.position + (stop.reason == EncodeStop::Reason::kNoMatch));
    }
  }

  // Counts the bytes the text of `line` from `from` on would add to the open
  // string.
  void MeasureText(const ScriptLine& line, std::size_t from) {
    if (report_.strings.empty()) return;
    const std::string_view text = line.text;
    std::int64_t bytes = 0;
    for (std::size_t p = from; p < text.size();) {
      const std::string_view rest = text.substr(p);
      const EncodedTurn turn = EncodeTurn(rest, index_);
      if (rest.starts_with("[$") && !IsWholeRawCode(rest)) WarnLooseRawCode(line, p);
      if (turn.byte >= 0) ++bytes;
      p += std::max<std::size_t>(turn.consumed, 1);
    }
    InsertedString& string = report_.strings.back();
    string.length = static_cast<int>(std::min<std::int64_t>(string.length + bytes, 1 << 30));
    MoveTo(WritePos_ + bytes);
  }

  void WarnLooseRawCode(const ScriptLine& line, std::size_t at) {
    const std::string_view rest = std::string_view(line.text).substr(at);
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", EncodeTurn(rest, index_).byte);
    Warn(InsertWarningKind::kLooseRawCode, line.fileLine,
         line.column + static_cast<std::int64_t>(at),
         "'" + ShownText(rest.substr(0, kRawCodeWidth)) +
             "' is not a raw code '[$HH]': it writes the byte " + byte +
             " in place of these characters");
  }

  void DeclarePointer(const ScriptLine& line) {
    if (!PtrListOffset_) {
      ReportInsertError(window_, line.lineNumber, "No pointer list declared for this pointer.");
      Fail(InsertFailureKind::kNoPointerList, line, "a .POINTER before any .PTRLIST");
      return;
    }
    const std::int64_t slot =
        std::int64_t{*PtrListOffset_} + 2 * static_cast<std::int64_t>(pointers_.size());
    if (slot < 0 || slot > WritableImageSize(rom_) - 2) {
      ReportInsertError(window_, line.lineNumber, "Pointer slot outside the ROM image.");
      Fail(InsertFailureKind::kPointerSlotOutsideImage, line,
           "pointer slot " + Hex(slot) + " outside the ROM image (" +
               std::to_string(WritableImageSize(rom_)) + " bytes)");
      return;
    }
    if (slot < kInesHeaderSize) {
      ReportInsertError(window_, line.lineNumber, "Pointer slot inside the iNES header.");
      Fail(InsertFailureKind::kInHeader, line, InHeaderWhat("pointer slot", slot));
      return;
    }
    pointers_.push_back(
        {line.name, static_cast<std::int32_t>(slot), line.lineNumber, line.fileLine, line.column});
  }

  // Each label name of the file with the index of its last label in
  // labels_, made once the file has been read (empty when the file has no
  // pointers to match with labels): the one table the checks of the
  // pointers, their writing and their warnings all look names up in.
  const std::unordered_map<std::string_view, std::size_t>& LastLabelOf() {
    if (!lastLabelOf_) {
      lastLabelOf_.emplace();
      if (!pointers_.empty()) {
        lastLabelOf_->reserve(labels_.size());
        for (std::size_t i = 0; i < labels_.size(); ++i) {
          lastLabelOf_->insert_or_assign(labels_[i].name, i);
        }
      }
    }
    return *lastLabelOf_;
  }

  // A pointer whose slot lies on a string's bytes, and the string.
  struct SlotHit {
    std::size_t pointer;
    const InsertedString* string;
  };

  // The first pointer, in declaration order, that would be written (a label
  // has its name) onto the bytes of one of `strings`.
  std::optional<SlotHit> FirstSlotOn(const std::vector<InsertedString>& strings) {
    if (pointers_.empty() || strings.empty()) return std::nullopt;
    // The slots to be written, by offset; for each string, the slots that
    // fall on its bytes.
    if (!writtenSlots_) {
      const std::unordered_map<std::string_view, std::size_t>& labelNames = LastLabelOf();
      writtenSlots_.emplace();
      for (std::size_t p = 0; p < pointers_.size(); ++p) {
        if (labelNames.contains(pointers_[p].name))
          writtenSlots_->emplace_back(pointers_[p].slot, p);
      }
      std::sort(writtenSlots_->begin(), writtenSlots_->end());
    }
    const std::vector<std::pair<std::int32_t, std::size_t>>& slots = *writtenSlots_;
    std::optional<SlotHit> hit;
    for (const InsertedString& string : strings) {
      const std::int64_t last = std::int64_t{string.offset} + string.length;
      // A slot's two bytes: it lies on the string when slot + 1 >= offset
      // and slot <= last.
      auto at = std::lower_bound(slots.begin(), slots.end(),
                                 std::pair<std::int32_t, std::size_t>{string.offset - 1, 0});
      for (; at != slots.end() && at->first <= last; ++at) {
        if (!hit || at->second < hit->pointer) hit = SlotHit{at->second, &string};
      }
    }
    return hit;
  }

  // Refuses the first pointer, in declaration order, that would be written
  // into a byte this file wrote as a string.
  int CheckSlotsClearOfStrings() {
    const std::optional<SlotHit> hit = FirstSlotOn(report_.strings);
    if (!hit) return 0;
    const PointerEntry& pointer = pointers_[hit->pointer];
    ReportInsertError(window_, pointer.lineNumber, "Pointer slot inside the strings of this file.");
    Fail(InsertFailure{InsertFailureKind::kPointerSlotInStrings, pointer.fileLine, pointer.column,
                       "pointer slot " + Hex(pointer.slot) + " inside a string this file wrote (" +
                           Hex(hit->string->offset) + " to " +
                           Hex(std::int64_t{hit->string->offset} + hit->string->length) + ")"});
    return -1;
  }

  // The pointer slots the file writes: one warning for those outside the
  // text bank, with their range, and one for the first that lands on a
  // string an earlier file of the command wrote.
  void WarnPointerSlots() {
    if (pointers_.empty()) return;
    const std::unordered_map<std::string_view, std::size_t>& labelNames = LastLabelOf();
    std::optional<std::size_t> first;
    std::int64_t low = INT64_MAX;
    std::int64_t high = INT64_MIN;
    for (std::size_t p = 0; p < pointers_.size(); ++p) {
      const std::int64_t slot = pointers_[p].slot;
      if (!labelNames.contains(pointers_[p].name)) continue;
      if (slot >= kBankFirst && slot + 1 <= kBankLast) continue;
      low = std::min(low, slot);
      high = std::max(high, slot + 1);
      if (!first) first = p;
    }
    if (first) {
      Warn(InsertWarningKind::kPointerSlotsOutsideTextBank, pointers_[*first].fileLine,
           pointers_[*first].column,
           "pointer slots written outside the text bank (" + Hex(kBankFirst) + " to " +
               Hex(kBankLast) + "), at " + Hex(low) + " to " + Hex(high));
    }

    // The latest file that wrote there is the one whose string is there.
    std::optional<SlotHit> hit;
    const InsertFileReport* hitFile = nullptr;
    for (auto file = earlier_.rbegin(); file != earlier_.rend(); ++file) {
      const std::optional<SlotHit> found = FirstSlotOn(file->strings);
      if (found && (!hit || found->pointer < hit->pointer)) {
        hit = found;
        hitFile = &*file;
      }
    }
    if (hit) {
      const PointerEntry& pointer = pointers_[hit->pointer];
      Warn(InsertWarningKind::kPointerSlotOnEarlierFile, pointer.fileLine, pointer.column,
           "pointer slot " + Hex(pointer.slot) + " inside a string that '" + hitFile->path +
               "' wrote (" + Hex(hit->string->offset) + " to " +
               Hex(std::int64_t{hit->string->offset} + hit->string->length) + ")");
    }
  }

  // One warning for each label name declared more than once that pointers
  // name, at its first label line: the pointers get the last one's address.
  void WarnLabelsDefinedAgain() {
    if (pointers_.empty()) return;
    const std::unordered_map<std::string_view, std::size_t>& lastLabelOf = LastLabelOf();
    std::unordered_set<std::string_view> named;
    for (const PointerEntry& pointer : pointers_) named.insert(pointer.name);
    std::unordered_set<std::string_view> told;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      const LabelEntry& label = labels_[i];
      const std::size_t last = lastLabelOf.find(label.name)->second;
      if (last == i || !named.contains(label.name) || !told.insert(label.name).second) continue;
      Warn(InsertWarningKind::kLabelDefinedAgain, label.fileLine, label.column,
           "label " + ShownText(label.name) + " is defined again on line " +
               std::to_string(labels_[last].fileLine) + ": the pointers take this one");
    }
  }

  // Writes every label's address into the slots of the pointers that name
  // it. Of labels sharing a name only the last one is applied: an earlier one
  // writes exactly the same slots before it, so the bytes end the same.
  void ResolvePointers() {
    if (pointers_.empty()) return;
    const std::unordered_map<std::string_view, std::size_t>& lastLabelOf = LastLabelOf();
    // The pointers of each name in declaration order: the first one by name,
    // each of them linked to the next.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> firstPointerOf;
    firstPointerOf.reserve(pointers_.size());
    std::vector<std::size_t> nextPointer(pointers_.size(), kNone);
    for (std::size_t i = pointers_.size(); i-- > 0;) {
      const auto [first, added] = firstPointerOf.try_emplace(pointers_[i].name, i);
      if (!added) {
        nextPointer[i] = first->second;
        first->second = i;
      }
    }

    for (std::size_t i = 0; i < labels_.size(); ++i) {
      const LabelEntry& label = labels_[i];
      if (lastLabelOf.find(label.name)->second != i) continue;
      const auto first = firstPointerOf.find(label.name);
      if (first == firstPointerOf.end()) continue;
      for (std::size_t p = first->second; p != kNone; p = nextPointer[p]) {
        // Slots were checked against the image when their .POINTER line was read.
        const std::int32_t slot = pointers_[p].slot;
        journal_.Save(slot, std::int64_t{slot} + 2);
        data_[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(label.address & 0xFF);
        data_[static_cast<std::size_t>(slot) + 1] = static_cast<std::uint8_t>(label.address >> 8);
        rom_.RomModified = true;
      }
    }
  }

  // One warning for the bytes of strings that lie outside the text bank, at
  // the first string that has such bytes.
  void WarnOutsideTextBank() {
    std::optional<std::size_t> first;
    std::int64_t low = INT64_MAX;
    std::int64_t high = INT64_MIN;
    for (std::size_t i = 0; i < report_.strings.size(); ++i) {
      const InsertedString& string = report_.strings[i];
      const std::int64_t from = string.offset;
      const std::int64_t to = from + string.length;  // its last byte
      bool outside = false;
      if (from < kBankFirst) {
        low = std::min(low, from);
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
    if (!first) return;
    Warn(InsertWarningKind::kOutsideTextBank, report_.strings[*first].firstLine,
         stringColumns_[*first],
         "strings written outside the text bank (" + Hex(kBankFirst) + " to " + Hex(kBankLast) +
             "), at " + Hex(low) + " to " + Hex(high));
  }

  // One warning for the strings written empty where the image held text, at
  // the first of them.
  void WarnEmptiedStrings() {
    if (report_.strings.empty() || data_.empty() || report_.strings.front().offset < 0) return;
    const std::int64_t from = std::max<std::int64_t>(report_.strings.front().offset, 0);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t{EndOffset_} - 1,
                                                   static_cast<std::int64_t>(data_.size()));
    if (from >= to) return;
    // The bytes from before the file, a piece at a time as the pairing goes,
    // rather than a copy of the whole region.
    constexpr std::int64_t kPiece = 0x10000;
    std::vector<std::uint8_t> piece;
    std::int64_t pieceFrom = 0;
    const auto byteBefore = [&](std::int64_t offset) {
      if (piece.empty() || offset < pieceFrom ||
          offset >= pieceFrom + static_cast<std::int64_t>(piece.size())) {
        pieceFrom = offset;
        journal_.Before(offset, std::min(offset + kPiece, to), piece);
      }
      return piece[static_cast<std::size_t>(offset - pieceFrom)];
    };
    const std::vector<std::size_t> emptied = EmptiedStrings(byteBefore, to, report_);
    if (emptied.empty()) return;
    std::string lines;
    for (std::size_t k = 0; k < emptied.size() && k < kEmptiedNamed; ++k) {
      if (k > 0) lines += k + 1 == emptied.size() ? " and " : ", ";
      lines += std::to_string(report_.strings[emptied[k]].firstLine);
    }
    if (emptied.size() > kEmptiedNamed) {
      lines += " and " + std::to_string(emptied.size() - kEmptiedNamed) + " more";
    }
    const InsertedString& firstEmptied = report_.strings[emptied.front()];
    Warn(InsertWarningKind::kStringsEmptied, firstEmptied.firstLine,
         stringColumns_[emptied.front()],
         std::to_string(emptied.size()) + (emptied.size() == 1 ? " string" : " strings") +
             " of the image written empty by empty blocks (" +
             (emptied.size() == 1 ? "line " : "lines ") + lines + ")");
  }

  static std::string InHeaderWhat(const char* what, std::int64_t offset) {
    return std::string(what) + " " + Hex(offset) +
           " inside the iNES header (the image's first 16 bytes)";
  }

  std::string NoRoomWhat() const {
    if (EndOffset_ == -1)
      return "no room for the string: the file has no .END-TEXT before this line";
    return "the text does not fit in the region (.END-TEXT " + Hex(EndOffset_) + ")";
  }

  std::string OutsideImageWhat(std::int64_t offset) const {
    return "write position " + Hex(offset) + " outside the ROM image (" +
           std::to_string(WritableImageSize(rom_)) + " bytes)";
  }

  InsertFailure EncoderFailure(const ScriptLine& line, const EncodeStop& stop) const {
    InsertFailure failure;
    failure.line = line.fileLine;
    failure.column = line.column + static_cast<std::int64_t>(stop.position);
    switch (stop.reason) {
      case EncodeStop::Reason::kNoRoom:
        failure.kind = InsertFailureKind::kNoRoom;
        failure.what = NoRoomWhat();
        break;
      case EncodeStop::Reason::kOutsideImage:
        failure.kind = InsertFailureKind::kOutsideImage;
        failure.what = OutsideImageWhat(WritePos_);
        break;
      case EncodeStop::Reason::kInHeader:
        failure.kind = InsertFailureKind::kInHeader;
        failure.what = InHeaderWhat("write position", WritePos_);
        break;
      case EncodeStop::Reason::kStringTooLong:
        failure.kind = InsertFailureKind::kStringTooLong;
        failure.what = "the string is longer than 255 bytes";
        break;
      case EncodeStop::Reason::kNoMatch:
        failure.kind = InsertFailureKind::kNoMatch;
        failure.what =
            DescribeNoMatch(std::string_view(line.text).substr(stop.position), index_.TableIsUtf8(),
                            index_.TableHasSingleBytes(), stop.position == 0 && line.continuesLine,
                            line.lineGoesOn, sawUtf8_);
        break;
    }
    return failure;
  }

  // Stands for RomData when the image has no buffers: every write is refused
  // before it reaches it.
  std::vector<std::uint8_t> noData_;

  // The reports of the files inserted before this one in the same command.
  std::span<const InsertFileReport> earlier_;
  RomImage& rom_;
  std::vector<std::uint8_t>& data_;
  const EncodeIndex& index_;
  std::optional<std::int32_t>& PtrListOffset_;
  LogSink& window_;
  InsertFileReport& report_;
  WriteJournal journal_;

  // False from the first failure on: the walk only measures.
  bool writing_ = true;
  // While writing it lies inside the image or at its end; while measuring it
  // may grow past it.
  std::int64_t WritePos_ = 0;
  std::int32_t StartOffset_ = -1;
  std::int32_t EndOffset_ = -1;
  BlockState block_ = BlockState::kOutside;
  // The open string's length byte, inside RomData; set by every .TEXT line.
  std::uint8_t* LengthByte_ = nullptr;
  std::vector<LabelEntry> labels_;
  std::vector<PointerEntry> pointers_;
  std::string pendingLabel_;
  // The column of each string's .TEXT line, in the order of report_.strings.
  std::vector<std::int32_t> stringColumns_;
  std::optional<std::unordered_map<std::string_view, std::size_t>> lastLabelOf_;
  bool sawTextBlock_ = false;
  // Whether a line so far held a UTF-8 character (looked for only with a
  // table of UTF-8 texts).
  bool sawUtf8_ = false;
  std::vector<std::size_t> looseRawCodes_;
  // The last line read, as an editor counts it.
  std::int64_t lastLine_ = 0;
  // A .START-TEXT line has been read (its value may be -1).
  bool startTextRead_ = false;
  // The bytes written since the last .START-TEXT, and those before it.
  std::optional<WriteRun> run_;
  std::vector<WriteRun> runs_;
  // The last piece of a text line that goes on, while its seams are checked.
  std::optional<SplitPiece> splitPiece_;
  // The slots written, by offset, with their pointers' indices (made once the
  // file has been read).
  std::optional<std::vector<std::pair<std::int32_t, std::size_t>>> writtenSlots_;
};

// Inserts the script `reader` reads; the part shared by files and text in
// memory, from the "Inserting" line on.
int InsertScript(RomImage& rom, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, ScriptReader& reader, LogSink& window,
                 InsertFileReport& report, std::span<const InsertFileReport> earlier) {
  report.opened = true;
  LogKeeper log(window);
  log.AppendLog("Inserting '" + report.path + "'.");

  const bool RomModifiedBefore = rom.RomModified;
  ScriptInserter inserter(rom, index, PtrListOffset, log, report, earlier);

  // One walk over the whole file, also past a failure.
  ScriptLine line;
  while (reader.Next(inserter.Block(), line)) inserter.Walk(line);

  // A file that could not be read to its end must not count as inserted.
  // Nor a UTF-16 file, which gives no lines at all.
  if (inserter.Writing() && (reader.Failed() || reader.Utf16())) {
    log.AppendLog("Error: Could not read INPUT TEXT file.");
    if (reader.Utf16()) log.AppendLog(kUtf16Refused);
    log.AppendLog("       Fix the error before continuing.");
    if (reader.Failed()) {
      // The lines above name no file: which one, and why.
      log.AppendLog("       '" + report.path + "'");
      log.AppendLog(ReasonLine(SystemReason(reader.ReadError() != 0 ? reader.ReadError() : EIO)));
    }
    if (reader.Utf16()) {
      inserter.Fail(InsertFailure{InsertFailureKind::kCannotRead, 1, 1,
                                  "the file is UTF-16 text: save it as UTF-8 or single-byte text"});
    } else {
      // The failure lies after the last line read.
      const std::int64_t after = line.lineNumber == 0 ? 1 : line.fileLine + 1;
      inserter.Fail(InsertFailure{InsertFailureKind::kCannotRead, after, 1,
                                  "the file could not be read to its end"});
    }
  }
  const bool inserted = inserter.Writing() && inserter.Finish() == 0;
  inserter.FillReport();
  inserter.AddFileWarnings(reader);

  if (!inserted) {
    report.failureLog.assign(log.Lines().begin() + 1, log.Lines().end());
    inserter.Undo();
    rom.RomModified = RomModifiedBefore;
    log.AppendLog("       Changes from this file were undone.");
    for (const InsertWarning& warning : LoggedWarnings(report)) {
      log.AppendLog(WarningLogLine(warning));
    }
    report.logLines = log.Lines().size();
    return -1;
  }
  for (const InsertWarning& warning : report.warnings) log.AppendLog(WarningLogLine(warning));
  report.logLines = log.Lines().size();
  report.inserted = true;
  return 0;
}

}  // namespace

int InsertScriptFile(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     LogSink& window, InsertFileReport& report,
                     std::span<const InsertFileReport> earlier) {
  report = InsertFileReport{};
  report.path = path;
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    const int error = errno;
    LogKeeper log(window);
    log.AppendLog("Error: Could not open INPUT TEXT file.");
    log.AppendLog("       Fix the error before continuing.");
    // The two lines above name no file: which one, and why.
    log.AppendLog("       '" + path + "'");
    log.AppendLog(ReasonLine(SystemReason(error)));
    report.failure = InsertFailure{InsertFailureKind::kCannotOpen, 0, 0, "could not open the file"};
    report.logLines = log.Lines().size();
    return -1;
  }
  ScriptReader reader(file.get());
  return InsertScript(rom, index, PtrListOffset, reader, window, report, earlier);
}

int InsertScriptText(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     std::string_view text, LogSink& window, InsertFileReport& report,
                     std::span<const InsertFileReport> earlier) {
  report = InsertFileReport{};
  report.path = path;
  ScriptReader reader(text);
  return InsertScript(rom, index, PtrListOffset, reader, window, report, earlier);
}

}  // namespace h4
