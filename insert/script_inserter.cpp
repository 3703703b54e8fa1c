#include "insert/script_inserter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/unique_file.h"
#include "decode/text_bank.h"
#include "insert/script_reader.h"
#include "insert/write_room.h"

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

  // Acts on one line. Returns 0, or -1 after its failure has been logged.
  int Act(const ScriptLine& line) {
    switch (line.kind) {
      case LineKind::kEmpty:
      case LineKind::kComment:
        return 0;
      case LineKind::kText:
        return OpenString(line);
      case LineKind::kEndt:
        block_ = BlockState::kOutside;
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

  void FillReport() {
    report_.StartOffset = StartOffset_;
    report_.EndOffset = EndOffset_;
  }

 private:
  void MoveWritePos(std::int32_t to) {
    WritePos_ = to;
    report_.HighestWritePos = std::max(report_.HighestWritePos, WritePos_);
  }

  int OpenString(const ScriptLine& line) {
    if (CheckWriteRoom(std::int64_t{WritePos_} + 1, line.lineNumber, EndOffset_, window_) != 0) {
      return -1;
    }
    if (StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      return -1;
    }
    if (CheckWriteInImage(WritePos_, line.lineNumber, rom_, window_) != 0) return -1;

    journal_.Save(WritePos_, std::int64_t{WritePos_} + 1);
    LengthByte_ = &data_[static_cast<std::size_t>(WritePos_)];
    *LengthByte_ = 0;
    rom_.RomModified = true;
    report_.strings.push_back({WritePos_, 0, std::move(pendingLabel_)});
    pendingLabel_.clear();
    // Below RomSize, which is at most the largest 32-bit value: no overflow.
    MoveWritePos(WritePos_ + 1);
    block_ = BlockState::kInside;
    return 0;
  }

  int EncodeLine(const ScriptLine& line) {
    if (block_ != BlockState::kInside || StartOffset_ == -1) {
      window_.AppendLog(kNoStartingOffset);
      return -1;
    }
    // The encoder writes only from WritePos on, one byte per character at
    // most, besides the length byte saved by the .TEXT line.
    journal_.Save(WritePos_, std::int64_t{WritePos_} + static_cast<std::int64_t>(line.text.size()));
    const std::int32_t before = WritePos_;
    const int result = EncodeTextLine(line.text, rom_, WritePos_, *LengthByte_, line.lineNumber,
                                      EndOffset_, index_, window_);
    if (WritePos_ != before) rom_.RomModified = true;
    report_.strings.back().length += WritePos_ - before;
    MoveWritePos(WritePos_);
    return result;
  }

  int DeclarePointer(const ScriptLine& line) {
    if (!PtrListOffset_) {
      ReportInsertError(window_, line.lineNumber, "No pointer list declared for this pointer.");
      return -1;
    }
    const std::int64_t slot =
        std::int64_t{*PtrListOffset_} + 2 * static_cast<std::int64_t>(pointers_.size());
    if (slot < 0 || slot > WritableImageSize(rom_) - 2) {
      ReportInsertError(window_, line.lineNumber, "Pointer slot outside the ROM image.");
      return -1;
    }
    pointers_.push_back({line.name, static_cast<std::int32_t>(slot)});
    return 0;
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
};

}  // namespace

int InsertScriptFile(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     WindowLayer& window, InsertFileReport& report) {
  report = InsertFileReport{};
  report.path = path;
  const UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    window.AppendLog("Error: Could not open INPUT TEXT file.");
    window.AppendLog("       Fix the error before continuing.");
    return -1;
  }
  report.opened = true;
  window.AppendLog("Inserting '" + path + "'.");

  const bool RomModifiedBefore = rom.RomModified;
  ScriptInserter inserter(rom, index, PtrListOffset, window, report);
  const auto fail = [&] {
    inserter.FillReport();
    inserter.Undo();
    rom.RomModified = RomModifiedBefore;
    window.AppendLog("       Changes from this file were undone.");
    return -1;
  };

  ScriptReader reader(file.get());
  ScriptLine line;
  while (reader.Next(inserter.Block(), line)) {
    if (inserter.Act(line) != 0) return fail();
  }
  // A file that could not be read to its end must not count as inserted.
  if (reader.Failed()) {
    window.AppendLog("Error: Could not read INPUT TEXT file.");
    window.AppendLog("       Fix the error before continuing.");
    return fail();
  }
  inserter.ResolvePointers();
  inserter.FillReport();
  report.inserted = true;
  return 0;
}

}  // namespace h4
