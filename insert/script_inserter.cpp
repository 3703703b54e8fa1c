#include "insert/script_inserter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/program.h"
#include "common/reason_line.h"
#include "common/unique_file.h"
#include "insert/script_reader.h"
#include "insert/write_room.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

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

struct LabelEntry {
  std::string name;
  std::uint16_t address;
};

struct PointerEntry {
  std::string name;
  std::int32_t slot;
};

// The state of the insertion of one file, and what each line does to it.
class ScriptInserter {
 public:
  ScriptInserter(RomImage& rom, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, WindowLayer& window,
                 InsertFileReport& report)
      : rom_(rom),
        data_(rom.Buffers ? rom.Buffers->RomData : noData_),
        index_(index),
        PtrListOffset_(PtrListOffset),
        window_(window),
        report_(report),
        journal_(data_, rom.Buffers ? &rom.Buffers->Loaded : nullptr) {}

  BlockState Block() const { return block_; }

  // Acts on one line. Returns 0, or -1 after its failure has been logged
  // and recorded in the report.
  int Act(const ScriptLine& line) {
    switch (line.kind) {
      case LineKind::kEmpty:
      case LineKind::kComment:
        return 0;
      case LineKind::kText:
        return OpenString(line);
      case LineKind::kEndt:
        CloseBlock(line);
        return 0;
      case LineKind::kStartText:
        StartOffset_ = line.value;
        MoveWritePos(line.value);
        return 0;
      case LineKind::kEndText:
        EndOffset_ = line.value;
        return 0;
      case LineKind::kPtrList:
        PtrListOffset_ = line.value;
        return 0;
      case LineKind::kPointer:
        return DeclarePointer(line);
      case LineKind::kLabel:
        labels_.push_back({line.name, FileOffsetToCpu(WritePos_)});
        pendingLabel_ = line.name;
        return 0;
      case LineKind::kTextLine:
        return EncodeLine(line);
    }
    return 0;
  }

  // Writes every label's address into the slots of the pointers that name
  // it. Of labels sharing a name only the last one is applied: an earlier one
  // writes exactly the same slots before it, so the bytes end the same.
  void ResolvePointers() {
    std::unordered_map<std::string_view, std::size_t> lastLabelOf;
    lastLabelOf.reserve(labels_.size());
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      lastLabelOf.insert_or_assign(labels_[i].name, i);
    }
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

  void Undo() { journal_.Restore(); }

  // After a failure: goes on through the rest of the file without writing
  // or logging anything, counting the bytes every string would take, so that
  // the report tells how much room the whole file needs. `failed` is the
  // line that failed. PtrListOffset, which outlives the file, is left as the
  // failure found it.
  void MeasureRest(const ScriptLine& failed, ScriptReader& reader) {
    measurePos_ = WritePos_;
    switch (failed.kind) {
      case LineKind::kText:
        // The string's length byte was not written.
        MeasureLine(failed);
        break;
      case LineKind::kTextLine:
        if (stop_) {
          // A character without a match counts no byte.
          const std::size_t from =
              stop_->position + (stop_->reason == EncodeStop::Reason::kNoMatch);
          MeasureText(std::string_view(failed.text).substr(std::min(from, failed.text.size())));
        }
        break;
      default:
        break;
    }
    ScriptLine line;
    while (reader.Next(block_, line)) MeasureLine(line);
  }

  // Records a failure that is not the encoder's.
  void Fail(InsertFailureKind kind, const ScriptLine& line, std::string what) {
    report_.failure = InsertFailure{kind, line.fileLine, line.column, std::move(what)};
  }

  void FillReport() {
    report_.StartOffset = StartOffset_;
    report_.EndOffset = EndOffset_;
  }

 private:
  void MoveWritePos(std::int32_t to) {
    WritePos_ = to;
    report_.HighestWritePos = std::max<std::int64_t>(report_.HighestWritePos, WritePos_);
  }

  void AddString(std::int32_t offset, const ScriptLine& line) {
    report_.strings.push_back({offset, 0, std::move(pendingLabel_), line.fileLine, line.fileLine});
    pendingLabel_.clear();
  }

  void CloseBlock(const ScriptLine& line) {
    if (block_ == BlockState::kInside && !report_.strings.empty()) {
      report_.strings.back().lastLine = line.fileLine;
    }
    block_ = BlockState::kOutside;
  }

  int OpenString(const ScriptLine& line) {
    if (CheckWriteRoom(std::int64_t{WritePos_} + 1, line.lineNumber, EndOffset_, window_) != 0) {
      Fail(InsertFailureKind::kNoRoom, line, NoRoomWhat());
      return -1;
    }
    if (StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      Fail(InsertFailureKind::kNoStartingOffset, line, "a string before the file's .START-TEXT");
      return -1;
    }
    if (CheckWriteInImage(WritePos_, line.lineNumber, rom_, window_) != 0) {
      Fail(InsertFailureKind::kOutsideImage, line, OutsideImageWhat(WritePos_));
      return -1;
    }

    journal_.Save(WritePos_, std::int64_t{WritePos_} + 1);
    LengthByte_ = &data_[static_cast<std::size_t>(WritePos_)];
    *LengthByte_ = 0;
    rom_.RomModified = true;
    AddString(WritePos_, line);
    // Below RomSize, which is at most the largest 32-bit value: no overflow.
    MoveWritePos(WritePos_ + 1);
    block_ = BlockState::kInside;
    return 0;
  }

  int EncodeLine(const ScriptLine& line) {
    if (block_ != BlockState::kInside || StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      if (block_ == BlockState::kInside) {
        Fail(InsertFailureKind::kNoStartingOffset, line, "text before the file's .START-TEXT");
      } else {
        Fail(InsertFailureKind::kOutsideBlock, line,
             "text outside a .TEXT block (or a misspelt directive)");
      }
      return -1;
    }
    // The encoder writes only from WritePos on, one byte per character at
    // most, besides the length byte saved by the .TEXT line.
    journal_.Save(WritePos_, std::int64_t{WritePos_} + static_cast<std::int64_t>(line.text.size()));
    const std::int32_t before = WritePos_;
    EncodeStop stop;
    const int result = EncodeTextLine(line.text, rom_, WritePos_, *LengthByte_, line.lineNumber,
                                      EndOffset_, index_, window_, &stop);
    if (WritePos_ != before) rom_.RomModified = true;
    report_.strings.back().length += WritePos_ - before;
    report_.strings.back().lastLine = line.fileLine;
    MoveWritePos(WritePos_);
    if (result != 0) {
      stop_ = stop;
      report_.failure = EncoderFailure(line, stop);
    }
    return result;
  }

  int DeclarePointer(const ScriptLine& line) {
    if (!PtrListOffset_) {
      ReportInsertError(window_, line.lineNumber, "No pointer list declared for this pointer.");
      Fail(InsertFailureKind::kNoPointerList, line, "a .POINTER before any .PTRLIST");
      return -1;
    }
    const std::int64_t slot =
        std::int64_t{*PtrListOffset_} + 2 * static_cast<std::int64_t>(pointers_.size());
    if (slot < 0 || slot > WritableImageSize(rom_) - 2) {
      ReportInsertError(window_, line.lineNumber, "Pointer slot outside the ROM image.");
      Fail(InsertFailureKind::kPointerSlotOutsideImage, line,
           "pointer slot " + Hex(slot) + " outside the ROM image (" +
               std::to_string(WritableImageSize(rom_)) + " bytes)");
      return -1;
    }
    pointers_.push_back({line.name, static_cast<std::int32_t>(slot)});
    return 0;
  }

  static std::string Hex(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s0x%llX", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(value < 0 ? -value : value));
    return text;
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
      case EncodeStop::Reason::kStringTooLong:
        failure.kind = InsertFailureKind::kStringTooLong;
        failure.what = "the string is longer than 255 bytes";
        break;
      case EncodeStop::Reason::kNoMatch:
        failure.kind = InsertFailureKind::kNoMatch;
        failure.what = DescribeNoMatch(std::string_view(line.text).substr(stop.position),
                                       index_.TableIsUtf8(), index_.TableHasSingleBytes());
        break;
    }
    return failure;
  }

  // What the line would do if it were acted on, counting instead of writing.
  void MeasureLine(const ScriptLine& line) {
    switch (line.kind) {
      case LineKind::kEmpty:
      case LineKind::kComment:
      case LineKind::kPtrList:
      case LineKind::kPointer:
        break;
      case LineKind::kText:
        if (StartOffset_ == -1) break;
        report_.strings.push_back({static_cast<std::int32_t>(measurePos_), 0,
                                   std::move(pendingLabel_), line.fileLine, line.fileLine});
        pendingLabel_.clear();
        MeasureTo(measurePos_ + 1);
        block_ = BlockState::kInside;
        break;
      case LineKind::kEndt:
        CloseBlock(line);
        break;
      case LineKind::kStartText:
        StartOffset_ = line.value;
        MeasureTo(line.value);
        break;
      case LineKind::kEndText:
        EndOffset_ = line.value;
        break;
      case LineKind::kLabel:
        pendingLabel_ = line.name;
        break;
      case LineKind::kTextLine:
        if (block_ != BlockState::kInside || StartOffset_ == -1 || report_.strings.empty()) break;
        report_.strings.back().lastLine = line.fileLine;
        MeasureText(line.text);
        break;
    }
  }

  void MeasureText(std::string_view text) {
    if (report_.strings.empty()) return;
    std::int64_t bytes = 0;
    for (std::size_t p = 0; p < text.size();) {
      const EncodedTurn turn = EncodeTurn(text.substr(p), index_);
      if (turn.byte >= 0) ++bytes;
      p += std::max<std::size_t>(turn.consumed, 1);
    }
    InsertedString& string = report_.strings.back();
    string.length = static_cast<int>(std::min<std::int64_t>(string.length + bytes, 1 << 30));
    MeasureTo(measurePos_ + bytes);
  }

  void MeasureTo(std::int64_t position) {
    measurePos_ = position;
    report_.HighestWritePos = std::max(report_.HighestWritePos, measurePos_);
  }

  // Stands for RomData when the image has no buffers: every write is refused
  // before it reaches it.
  std::vector<std::uint8_t> noData_;

  RomImage& rom_;
  std::vector<std::uint8_t>& data_;
  const EncodeIndex& index_;
  std::optional<std::int32_t>& PtrListOffset_;
  WindowLayer& window_;
  InsertFileReport& report_;
  WriteJournal journal_;

  std::int32_t WritePos_ = 0;
  std::int32_t StartOffset_ = -1;
  std::int32_t EndOffset_ = -1;
  BlockState block_ = BlockState::kOutside;
  // The open string's length byte, inside RomData; set by every .TEXT line.
  std::uint8_t* LengthByte_ = nullptr;
  std::vector<LabelEntry> labels_;
  std::vector<PointerEntry> pointers_;
  std::string pendingLabel_;
  // Where the encoder stopped, when it ended the file.
  std::optional<EncodeStop> stop_;
  // WritePos while the rest of a failed file is measured.
  std::int64_t measurePos_ = 0;
};

}  // namespace

namespace {

// Inserts the script `reader` reads; the part shared by files and text in
// memory, from the "Inserting" line on.
int InsertScript(RomImage& rom, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, ScriptReader& reader,
                 WindowLayer& window, InsertFileReport& report) {
  report.opened = true;
  window.AppendLog("Inserting '" + report.path + "'.");

  const bool RomModifiedBefore = rom.RomModified;
  ScriptInserter inserter(rom, index, PtrListOffset, window, report);
  const auto fail = [&] {
    inserter.FillReport();
    inserter.Undo();
    rom.RomModified = RomModifiedBefore;
    window.AppendLog("       Changes from this file were undone.");
    return -1;
  };

  ScriptLine line;
  while (reader.Next(inserter.Block(), line)) {
    if (inserter.Act(line) != 0) {
      inserter.MeasureRest(line, reader);
      return fail();
    }
  }
  // A file that could not be read to its end must not count as inserted.
  // Nor a UTF-16 file, which gives no lines at all.
  if (reader.Failed() || reader.Utf16()) {
    window.AppendLog("Error: Could not read INPUT TEXT file.");
    if (reader.Utf16()) window.AppendLog(kUtf16Refused);
    window.AppendLog("       Fix the error before continuing.");
    if (reader.Utf16()) {
      report.failure =
          InsertFailure{InsertFailureKind::kCannotRead, 1, 1,
                        "the file is UTF-16 text: save it as UTF-8 or single-byte text"};
      return fail();
    }
    // The failure lies after the last line read.
    const std::int64_t after = line.lineNumber == 0 ? 1 : line.fileLine + 1;
    report.failure = InsertFailure{InsertFailureKind::kCannotRead, after, 1,
                                   "the file could not be read to its end"};
    return fail();
  }
  inserter.ResolvePointers();
  inserter.FillReport();
  report.inserted = true;
  return 0;
}

}  // namespace

int InsertScriptFile(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     WindowLayer& window, InsertFileReport& report) {
  report = InsertFileReport{};
  report.path = path;
  errno = 0;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    const int error = errno;
    window.AppendLog("Error: Could not open INPUT TEXT file.");
    window.AppendLog("       Fix the error before continuing.");
    // The Part's lines name no file: which one, and why.
    window.AppendLog("       '" + path + "'");
    window.AppendLog(ReasonLine(SystemReason(error)));
    report.failure = InsertFailure{InsertFailureKind::kCannotOpen, 0, 0, "could not open the file"};
    return -1;
  }
  ScriptReader reader(file.get());
  return InsertScript(rom, index, PtrListOffset, reader, window, report);
}

int InsertScriptText(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     std::string_view text, WindowLayer& window, InsertFileReport& report) {
  report = InsertFileReport{};
  report.path = path;
  ScriptReader reader(text);
  return InsertScript(rom, index, PtrListOffset, reader, window, report);
}

}  // namespace h4
