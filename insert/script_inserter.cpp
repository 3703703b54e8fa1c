#include "insert/script_inserter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_access.h"
#include "common/file_warning.h"
#include "common/program.h"
#include "common/reason_line.h"
#include "common/utf8.h"
#include "insert/emptied_strings.h"
#include "insert/grown_string.h"
#include "insert/insert_warnings.h"
#include "insert/script_reader.h"
#include "insert/write_journal.h"
#include "insert/write_room.h"
#include "rom/text_bank.h"

namespace h4 {

namespace {

// "offse" as the program has always written it: users' logs and scripts
// that read the Log rely on the words as they stand.
constexpr char kNoStartingOffset[] =
    "File Write Request: No STARTING offse declared for insertion.";

// Keeps the Log lines of one file until the file is done and each line's
// kind and place are known (Send); then passes them on, with those, in
// their order. Lines never sent (an error escaped the file) are passed on
// as plain lines when the keeper goes.
class LogKeeper final : public LogSink {
 public:
  explicit LogKeeper(LogSink& window) : window_(window) {}
  LogKeeper(const LogKeeper&) = delete;
  LogKeeper& operator=(const LogKeeper&) = delete;
  ~LogKeeper() override {
    if (sent_) return;
    try {
      for (const std::string& line : lines_) window_.AppendLog(line);
    } catch (...) {
      // The error that ended the file is the one the user is shown.
    }
  }

  void AppendLog(const std::string& line) override { lines_.push_back(line); }
  // The same for a line made for it, kept without a copy.
  void Keep(std::string&& line) { lines_.push_back(std::move(line)); }

  // Every line appended so far, the first one first.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Fills report.log from the lines kept (which it takes) and the report,
  // and passes them on.
  void Send(InsertFileReport& report) {
    report.log.clear();
    report.log.reserve(lines_.size());
    const std::vector<InsertWarning> logged = LoggedWarnings(report);
    // The warnings' lines end the file's lines; before them, on a failure,
    // its own lines and the undo line, after the "Inserting" line (a file
    // that could not be opened has none).
    const std::size_t warningsFrom = lines_.size() - std::min(logged.size(), lines_.size());
    const std::size_t failureFrom = report.opened ? 1 : 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      ReportLine line{LogKind::kInfo, std::move(lines_[i]), report.path, 0, 0};
      if (i >= warningsFrom) {
        const InsertWarning& warning = logged[i - warningsFrom];
        line.kind = LogKind::kWarning;
        if (warning.line > 0) {
          line.line = warning.line;
          line.column = warning.column;
        }
      } else if (report.failure && i >= failureFrom) {
        line.kind = LogKind::kError;
        if (report.failure->line > 0) {
          line.line = report.failure->line;
          line.column = report.failure->column;
        }
      }
      report.log.push_back(std::move(line));
    }
    report.logLines = report.log.size();
    sent_ = true;
    for (const ReportLine& line : report.log) window_.AppendReportLine(line);
  }

 private:
  LogSink& window_;
  std::vector<std::string> lines_;
  bool sent_ = false;
};

// Passes Log lines on to the window until the file has failed, and drops
// them from then on (also those of the line that failed, after its
// failure's own).
class LogUntilFailure final : public LogSink {
 public:
  LogUntilFailure(LogSink& window, const InsertFileReport& report)
      : window_(window), report_(report) {}
  void AppendLog(const std::string& line) override {
    if (!report_.failure) window_.AppendLog(line);
  }

 private:
  LogSink& window_;
  const InsertFileReport& report_;
};

// The insertion of one file, walking its lines once. Each line does what the
// script says: it writes (through the journal), logs, and records what
// fails. The first failure ends the insertion of the file: from then on the
// journal discards every write and the Log gets nothing more, while the same
// walk goes on through the rest of the file, counting the bytes every string
// would take and recording every further failure, so that the report tells
// how much room the whole file needs and all that is wrong with it.
// PtrListOffset, which outlives the file, is left as the first failure found
// it.
class ScriptInserter {
 public:
  // `into` is the image to write (`rom` itself), or null for a trial, whose
  // writes stay in its journal.
  ScriptInserter(const RomImage& rom, RomImage* into, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, LogSink& window,
                 InsertFileReport& report, const EarlierStrings* earlier, InsertBuffers* buffers)
      : earlier_(earlier),
        buffers_(buffers),
        rom_(rom),
        imageSize_(WritableImageSize(rom)),
        index_(index),
        PtrListOffset_(PtrListOffset),
        ptrList_(PtrListOffset),
        report_(report),
        log_(window, report),
        journal_(into != nullptr
                     ? WriteJournal(*into, buffers != nullptr ? &buffers->journal : nullptr)
                     : WriteJournal(rom, WriteJournal::Trial{})),
        split_(index) {
    if (buffers_ == nullptr) return;
    Borrow(labels_, buffers_->labels);
    Borrow(pointers_, buffers_->pointers);
    Borrow(stringColumns_, buffers_->stringColumns);
    Borrow(runs_, buffers_->runs);
    Borrow(looseRawCodes_, buffers_->looseRawCodes);
  }
  ScriptInserter(const ScriptInserter&) = delete;
  ScriptInserter& operator=(const ScriptInserter&) = delete;
  ~ScriptInserter() {
    if (buffers_ == nullptr) return;
    buffers_->labels.swap(labels_);
    buffers_->pointers.swap(pointers_);
    buffers_->stringColumns.swap(stringColumns_);
    buffers_->runs.swap(runs_);
    buffers_->looseRawCodes.swap(looseRawCodes_);
  }

  BlockState Block() const { return block_; }
  bool Failed() const { return report_.failure.has_value(); }

  // Acts on one line.
  void Walk(const ScriptLine& line) {
    lastLine_ = line.fileLine;
    if (!sawUtf8_ && index_.TableIsUtf8()) sawUtf8_ = HoldsUtf8Character(line.text);
    for (InsertWarning& warning : ReadingWarnings(line, block_)) Warn(std::move(warning));
    if (std::optional<InsertWarning> split = split_.Check(line, block_)) Warn(std::move(*split));
    if (std::optional<InsertWarning> dropped = DroppedTextWarning(line)) {
      Warn(std::move(*dropped));
    }
    if (std::optional<InsertWarning> label = labelInBlock_.Check(line, block_)) {
      Warn(std::move(*label));
    }
    if (std::optional<InsertWarning> joined = blankAtEnd_.Check(line, block_)) {
      Warn(std::move(*joined));
    }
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
        // Its first pointer takes the slot after the file's pointers so far.
        if (!pointers_.empty()) {
          laterList_ = PendingList{line.fileLine, line.column, line.value, pointers_.size()};
        }
        ptrListInFile_ = true;
        ptrList_ = line.value;
        if (!Failed()) PtrListOffset_ = line.value;
        return;
      case LineKind::kPointer:
        DeclarePointer(line);
        return;
      case LineKind::kLabel:
        // Until a failure WritePos lies inside the image, so it fits in 32
        // bits; after one a label only counts for the warnings, as the
        // pointers are never written then.
        labels_.push_back({line.name,
                           FileOffsetToCpu(static_cast<std::int32_t>(
                               std::clamp<std::int64_t>(WritePos_, INT32_MIN, INT32_MAX))),
                           line.fileLine, line.column});
        pendingLabel_ = line.name;
        return;
      case LineKind::kTextLine:
        EncodeLine(line);
        return;
    }
  }

  // At the end of the file: refuses a pointer slot that lies inside the
  // bytes the file wrote as strings, then, when nothing failed, writes every
  // label's address into the slots of the pointers that name it.
  void Finish() {
    if (!pointers_.empty()) lastLabels_ = LastLabelOf(labels_);
    CheckSlotsClearOfStrings();
    if (!Failed()) ResolvePointers();
  }

  // Records a failure: the first one ends the insertion (the journal
  // discards from now on), those after it are kept beside it, each once.
  void Fail(InsertFailureKind kind, const ScriptLine& line, std::string what) {
    Fail(InsertFailure{kind, line.fileLine, line.column, std::move(what)});
  }
  void Fail(InsertFailure failure) {
    if (!report_.failure) {
      failedKinds_.push_back(failure.kind);
      report_.failure = std::move(failure);
      journal_.Discard();
      return;
    }
    if (OncePerFile(failure.kind)) {
      if (std::find(failedKinds_.begin(), failedKinds_.end(), failure.kind) != failedKinds_.end()) {
        return;
      }
      failedKinds_.push_back(failure.kind);
    }
    report_.laterFailures.push_back(std::move(failure));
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
    if (!pointers_.empty()) {
      for (InsertWarning& warning : PointersWithoutLabel(pointers_, lastLabels_)) {
        Warn(std::move(warning));
      }
    }
    if (auto warning = OutsideTextBank(report_.strings, stringColumns_)) Warn(std::move(*warning));
    WarnEmptiedStrings();
    if (!pointers_.empty()) {
      if (auto warning = PointerSlotsOutsideTextBank(pointers_, lastLabels_)) {
        Warn(std::move(*warning));
      }
      if (earlier_ != nullptr) {
        if (auto warning = PointerSlotOnEarlierFile(pointers_, WrittenSlotsOfFile(), *earlier_)) {
          Warn(std::move(*warning));
        }
      }
      for (InsertWarning& warning : LabelsDefinedAgain(labels_, pointers_, lastLabels_)) {
        Warn(std::move(warning));
      }
    }
    EndWriteRun();
    if (auto warning = WriteRunsOverlapping(runs_)) Warn(std::move(*warning));
    if (block_ == BlockState::kInside && openString_) {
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

  // When the strings did not fit the region, the failure that says so is
  // put on the string whose growth made them overflow, rather than on the
  // first byte past the end (which is the last string's, a filler's, when
  // a string before it grew); the Log keeps its lines. The file's strings
  // lie back to back from the first one's offset,
  // as the image's strings before the file did, paired in order: the string
  // named is the first that, with every string after it keeping its length
  // from before, would still run past the region. Run before Undo: the
  // image's bytes from before the file come from the journal.
  void NameTheStringThatGrew() {
    const std::vector<InsertedString>& strings = report_.strings;
    const bool overflowed = std::find(failedKinds_.begin(), failedKinds_.end(),
                                      InsertFailureKind::kNoRoom) != failedKinds_.end();
    if (!overflowed || strings.empty() || EndOffset_ <= 0 || imageSize_ == 0) return;
    const std::int64_t end = std::int64_t{EndOffset_} - 1;  // the first offset past the room
    // The lengths before the file, each string where the one before it ended;
    // they all fitted the region.
    std::vector<int> before(strings.size());
    std::vector<std::uint8_t> byte;
    std::int64_t at = strings.front().offset;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (at < kInesHeaderSize || at >= end || at >= imageSize_) return;
      journal_.Before(at, at + 1, byte);
      before[i] = byte[0];
      at += 1 + before[i];
    }
    if (at > end) return;
    const std::optional<std::size_t> grew = StringThatOverflowed(strings, before, end);
    if (!grew) return;
    InsertFailure* overflow = &*report_.failure;
    for (InsertFailure& later : report_.laterFailures) {
      if (overflow->kind != InsertFailureKind::kNoRoom) overflow = &later;
    }
    if (overflow->kind != InsertFailureKind::kNoRoom) return;
    const InsertedString& string = strings[*grew];
    overflow->line = string.firstLine;
    overflow->column = stringColumns_[*grew];
    overflow->what = NoRoomWhat() + ": this string grew from " + std::to_string(before[*grew]) +
                     " to " + std::to_string(string.length) +
                     " bytes, and the strings after it no longer fit";
  }

  // Puts back every byte the file wrote, and RomModified as it was.
  void Undo() { journal_.Restore(); }

  void FillReport() {
    report_.StartOffset = StartOffset_;
    report_.EndOffset = EndOffset_;
  }

 private:
  // The failures that say the same of the whole file wherever they recur:
  // the walk records only their first place.
  static bool OncePerFile(InsertFailureKind kind) {
    switch (kind) {
      case InsertFailureKind::kCannotOpen:
      case InsertFailureKind::kCannotRead:
      case InsertFailureKind::kNoRoom:
      case InsertFailureKind::kNoStartingOffset:
      case InsertFailureKind::kOutsideImage:
      case InsertFailureKind::kInHeader:
      case InsertFailureKind::kNoPointerList:
        return true;
      case InsertFailureKind::kOutsideBlock:
      case InsertFailureKind::kStringTooLong:
      case InsertFailureKind::kNoMatch:
      case InsertFailureKind::kPointerSlotOutsideImage:
      case InsertFailureKind::kPointerSlotInStrings:
        return false;
    }
    return false;
  }

  // Takes the storage of a lent list, emptied.
  template <typename T>
  static void Borrow(std::vector<T>& mine, std::vector<T>& lent) {
    mine.swap(lent);
    mine.clear();
  }

  // Where the walk's Log lines go: the window until the file fails.
  LogSink& Log() { return log_; }

  void Warn(InsertWarning warning) { report_.warnings.push_back(std::move(warning)); }
  void Warn(InsertWarningKind kind, std::int64_t line, std::int64_t column, std::string what) {
    InsertWarning warning;
    warning.line = line;
    warning.column = column;
    warning.what = std::move(what);
    warning.kind = kind;
    Warn(std::move(warning));
  }

  void NotJudged(std::int64_t line, std::int64_t column, std::string what) {
    report_.unjudged.push_back(FileWarning{line, column, std::move(what)});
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

  void EndWriteRun() {
    if (run_ && WritePos_ > run_->from) {
      run_->to = WritePos_;
      runs_.push_back(*run_);
    }
    run_.reset();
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
    if (block_ == BlockState::kInside && openString_) {
      report_.strings.back().lastLine = line.fileLine;
    }
    block_ = BlockState::kOutside;
    openString_ = false;
  }

  // The checks of a .TEXT line, then its length byte 0.
  void OpenString(const ScriptLine& line) {
    bool allowed = false;
    if (CheckWriteRoom(WritePos_ + 1, line.lineNumber, EndOffset_, Log()) != 0) {
      Fail(InsertFailureKind::kNoRoom, line, NoRoomWhat());
    } else if (StartOffset_ == -1) {
      Log().AppendLog(kNoStartingOffset);
      FailWithoutStart(line, "a string before the file's .START-TEXT");
    } else if (CheckWriteInImage(WritePos_, line.lineNumber, imageSize_, Log()) != 0) {
      Fail(InsertFailureKind::kOutsideImage, line, OutsideImageWhat(WritePos_));
    } else if (CheckWritePastHeader(WritePos_, line.lineNumber, Log()) != 0) {
      Fail(InsertFailureKind::kInHeader, line, InHeaderWhat("write position", WritePos_));
    } else {
      allowed = true;
    }
    block_ = BlockState::kInside;
    if (StartOffset_ == -1) {
      // The string has no place: none of its bytes can be counted.
      openString_ = false;
      if (!toldUnplaced_) {
        toldUnplaced_ = true;
        NotJudged(line.fileLine, line.column,
                  "the strings before the file's .START-TEXT have no place: the room they take "
                  "is not counted");
      }
      return;
    }
    if (allowed) {
      journal_.Save(WritePos_, WritePos_ + 1);
      journal_.Write(WritePos_, 0);
    }
    LengthByteAt_ = WritePos_;
    AddString(line);
    MoveTo(WritePos_ + 1);
    openString_ = true;
  }

  // Hands the encoder's bytes to the journal, each counted in the open
  // string's length byte, and records its failures; it always goes on.
  class EncoderTarget final : public EncodedLineTarget {
   public:
    EncoderTarget(ScriptInserter& inserter, const ScriptLine& line)
        : inserter_(inserter), line_(line) {}
    void Put(std::int64_t offset, std::uint8_t byte) override {
      inserter_.journal_.Write(offset, byte);
      inserter_.journal_.Increment(inserter_.LengthByteAt_);
    }
    bool Failed(const EncodeStop& stop) override {
      inserter_.FailEncoding(line_, stop);
      return true;
    }
    bool Logging() const override { return !inserter_.Failed(); }

   private:
    ScriptInserter& inserter_;
    const ScriptLine& line_;
  };

  void EncodeLine(const ScriptLine& line) {
    if (block_ != BlockState::kInside || StartOffset_ == -1) {
      Log().AppendLog(kNoStartingOffset);
      if (block_ == BlockState::kInside) {
        FailWithoutStart(line, "text before the file's .START-TEXT");
      } else {
        Fail(InsertFailureKind::kOutsideBlock, line,
             "text outside a .TEXT block (or a misspelt directive)");
      }
      return;
    }
    // A block whose string has no place counts nothing.
    if (!openString_) return;
    // The encoder writes only from WritePos on, one byte per character at
    // most, besides the length byte saved by the .TEXT line.
    journal_.Save(WritePos_, WritePos_ + static_cast<std::int64_t>(line.text.size()));
    InsertedString& string = report_.strings.back();
    string.lastLine = line.fileLine;
    int length = string.length;
    looseRawCodes_.clear();
    EncoderTarget target(*this, line);
    static_cast<void>(EncodeLineTurns(line.text, WritePos_, length, line.lineNumber, EndOffset_,
                                      imageSize_, index_, Log(), target, &looseRawCodes_));
    for (const std::size_t at : looseRawCodes_) Warn(LooseRawCodeWarning(line, at, index_));
    report_.strings.back().length = length;
    MoveTo(WritePos_);
  }

  void FailEncoding(const ScriptLine& line, const EncodeStop& stop) {
    if (stop.reason == EncodeStop::Reason::kNoMatch) {
      ++report_.unencodableBytes;
      // Characters without a match that follow one another are one place
      // (as the view marks them), the bytes of one UTF-8 character too.
      const std::int64_t column = line.column + static_cast<std::int64_t>(stop.position);
      const bool goesOn = line.fileLine == noMatchLine_ && column == noMatchNext_;
      noMatchLine_ = line.fileLine;
      noMatchNext_ = column + 1;
      if (goesOn) return;
    }
    if (stop.reason == EncodeStop::Reason::kStringTooLong) {
      // Once for each string.
      if (tooLongString_ == report_.strings.size()) return;
      tooLongString_ = report_.strings.size();
    }
    // Past the region's end every byte fails: the words only once.
    if (stop.reason == EncodeStop::Reason::kNoRoom &&
        std::find(failedKinds_.begin(), failedKinds_.end(), InsertFailureKind::kNoRoom) !=
            failedKinds_.end()) {
      return;
    }
    Fail(EncoderFailure(line, stop));
  }

  void DeclarePointer(const ScriptLine& line) {
    if (!ptrList_) {
      ReportInsertError(Log(), line.lineNumber, "No pointer list declared for this pointer.");
      Fail(InsertFailureKind::kNoPointerList, line, "a .POINTER before any .PTRLIST");
      NotJudged(line.fileLine, line.column,
                "the pointer has no slot without a .PTRLIST: where it would be written is not "
                "checked");
      return;
    }
    const std::int64_t slot =
        std::int64_t{*ptrList_} + 2 * static_cast<std::int64_t>(pointers_.size());
    if (slot < 0 || slot > imageSize_ - 2) {
      ReportInsertError(Log(), line.lineNumber, "Pointer slot outside the ROM image.");
      Fail(InsertFailureKind::kPointerSlotOutsideImage, line,
           "pointer slot " + HexOffset(slot) + " outside the ROM image (" +
               std::to_string(imageSize_) + " bytes)");
      return;
    }
    if (slot < kInesHeaderSize) {
      ReportInsertError(Log(), line.lineNumber, "Pointer slot inside the iNES header.");
      Fail(InsertFailureKind::kInHeader, line, InHeaderWhat("pointer slot", slot));
      return;
    }
    if (!ptrListInFile_ && !toldListOfEarlierFile_) {
      toldListOfEarlierFile_ = true;
      Warn(InsertWarningKind::kPointerListOfEarlierFile, line.fileLine, line.column,
           "the file has no .PTRLIST of its own: its pointers go into the list declared before "
           "it (" +
               HexOffset(*ptrList_) + "), from its first slot, over the pointers written there");
    }
    if (laterList_) {
      Warn(InsertWarningKind::kPointerListGoesOnCounting, laterList_->line, laterList_->column,
           "the pointers of this .PTRLIST go on counting after the file's " +
               std::to_string(laterList_->pointersBefore) +
               (laterList_->pointersBefore == 1 ? " pointer" : " pointers") +
               " before it: its first pointer takes slot " + HexOffset(slot) + ", not " +
               HexOffset(laterList_->value));
      laterList_.reset();
    }
    pointers_.push_back(
        {line.name, static_cast<std::int32_t>(slot), line.lineNumber, line.fileLine, line.column});
  }

  const WrittenSlots& WrittenSlotsOfFile() {
    if (!writtenSlots_) writtenSlots_ = SlotsToWrite(pointers_, lastLabels_);
    return *writtenSlots_;
  }

  // Refuses the first pointer, in declaration order, that would be written
  // into a byte this file wrote as a string.
  void CheckSlotsClearOfStrings() {
    if (pointers_.empty()) return;
    const std::optional<SlotHit> hit = FirstSlotOn(WrittenSlotsOfFile(), report_.strings);
    if (!hit) return;
    const ScriptPointer& pointer = pointers_[hit->pointer];
    ReportInsertError(Log(), pointer.lineNumber, "Pointer slot inside the strings of this file.");
    Fail(InsertFailure{
        InsertFailureKind::kPointerSlotInStrings, pointer.fileLine, pointer.column,
        "pointer slot " + HexOffset(pointer.slot) + " inside a string this file wrote (" +
            HexOffset(hit->string->offset) + " to " +
            HexOffset(std::int64_t{hit->string->offset} + hit->string->length) + ")"});
  }

  // Writes every label's address into the slots of the pointers that name
  // it. Of labels sharing a name only the last one is applied: an earlier one
  // writes exactly the same slots before it, so the bytes end the same.
  void ResolvePointers() {
    if (pointers_.empty()) return;
    // A file of a few labels and pointers pairs them directly, in the same
    // order: each last label of its name, then its pointers as declared.
    constexpr std::size_t kFewPairs = 64;
    if (labels_.size() * pointers_.size() <= kFewPairs) {
      for (std::size_t i = 0; i < labels_.size(); ++i) {
        const ScriptLabel& label = labels_[i];
        if (*lastLabels_.Find(label.name) != i) continue;
        for (const ScriptPointer& pointer : pointers_) {
          if (pointer.name == label.name) WritePointer(pointer.slot, label.address);
        }
      }
      return;
    }
    // The pointers of each last label in declaration order, by label: one
    // lookup for each pointer, then a counting sort by its label.
    std::vector<std::size_t> labelOf(pointers_.size());
    std::vector<std::size_t> from(labels_.size() + 1, 0);
    for (std::size_t p = 0; p < pointers_.size(); ++p) {
      const std::optional<std::size_t> label = lastLabels_.Find(pointers_[p].name);
      labelOf[p] = label ? *label : labels_.size();
      if (label) ++from[*label + 1];
    }
    for (std::size_t i = 0; i < labels_.size(); ++i) from[i + 1] += from[i];
    std::vector<std::size_t> byLabel(from.back());
    std::vector<std::size_t> next(from.begin(), from.end() - 1);
    for (std::size_t p = 0; p < pointers_.size(); ++p) {
      if (labelOf[p] < labels_.size()) byLabel[next[labelOf[p]]++] = p;
    }

    for (std::size_t i = 0; i < labels_.size(); ++i) {
      for (std::size_t k = from[i]; k < from[i + 1]; ++k) {
        WritePointer(pointers_[byLabel[k]].slot, labels_[i].address);
      }
    }
  }

  // Writes `address` into the pointer slot at `slot`, low byte first. Slots
  // were checked against the image when their .POINTER line was read.
  void WritePointer(std::int64_t slot, std::uint16_t address) {
    journal_.Save(slot, slot + 2);
    journal_.Write(slot, static_cast<std::uint8_t>(address & 0xFF));
    journal_.Write(slot + 1, static_cast<std::uint8_t>(address >> 8));
  }

  // One warning for the strings written empty where the image held text, at
  // the first of them.
  void WarnEmptiedStrings() {
    if (report_.strings.empty() || imageSize_ == 0 || report_.strings.front().offset < 0) return;
    const std::int64_t from = std::max<std::int64_t>(report_.strings.front().offset, 0);
    const std::int64_t to = std::min<std::int64_t>(
        std::int64_t{EndOffset_} - 1, static_cast<std::int64_t>(rom_.Buffers->RomData.size()));
    if (from >= to) return;
    // The bytes from before the file, a piece at a time as the pairing goes,
    // rather than a copy of the whole region: small pieces first (a file of
    // a few strings reads a few bytes), each one twice the last, up to
    // 64 KiB.
    struct Pieces {
      const WriteJournal& journal;
      std::int64_t to;
      std::int64_t pieceSize = 0x100;
      std::vector<std::uint8_t> piece;
      std::int64_t pieceFrom = 0;
      std::uint8_t ByteBefore(std::int64_t offset) {
        constexpr std::int64_t kLargestPiece = 0x10000;
        if (piece.empty() || offset < pieceFrom ||
            offset >= pieceFrom + static_cast<std::int64_t>(piece.size())) {
          pieceFrom = offset;
          journal.Before(offset, std::min(offset + pieceSize, to), piece);
          pieceSize = std::min(pieceSize * 2, kLargestPiece);
        }
        return piece[static_cast<std::size_t>(offset - pieceFrom)];
      }
    } pieces{journal_, to, 0x100, {}, 0};
    // One reference: the function keeps it without a copy on the heap.
    const auto byteBefore = [&pieces](std::int64_t offset) { return pieces.ByteBefore(offset); };
    const std::vector<std::size_t> emptied = EmptiedStrings(byteBefore, to, report_);
    if (auto warning = StringsEmptied(report_.strings, stringColumns_, emptied)) {
      Warn(std::move(*warning));
    }
  }

  static std::string InHeaderWhat(const char* what, std::int64_t offset) {
    return std::string(what) + " " + HexOffset(offset) +
           " inside the iNES header (the image's first 16 bytes)";
  }

  std::string NoRoomWhat() const {
    if (EndOffset_ == -1)
      return "no room for the string: the file has no .END-TEXT before this line";
    return "the text does not fit in the region (.END-TEXT " + HexOffset(EndOffset_) + ")";
  }

  std::string OutsideImageWhat(std::int64_t offset) const {
    return "write position " + HexOffset(offset) + " outside the ROM image (" +
           std::to_string(imageSize_) + " bytes)";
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

  // The reports of the files inserted before this one in the same command.
  const EarlierStrings* earlier_;
  // The command's storage lent to this file; null when it has its own.
  InsertBuffers* buffers_;
  const RomImage& rom_;
  // How many bytes of the image a write may reach (WritableImageSize).
  std::int64_t imageSize_;
  const EncodeIndex& index_;
  // The program's pointer list, and the one the walk goes on with.
  std::optional<std::int32_t>& PtrListOffset_;
  std::optional<std::int32_t> ptrList_;
  InsertFileReport& report_;
  LogUntilFailure log_;
  WriteJournal journal_;
  LineSplitCheck split_;

  // Until a failure it lies inside the image or at its end; after one it may
  // grow past it.
  std::int64_t WritePos_ = 0;
  std::int32_t StartOffset_ = -1;
  std::int32_t EndOffset_ = -1;
  BlockState block_ = BlockState::kOutside;
  // The open block has a string (report_.strings.back()) with its length
  // byte at LengthByteAt_.
  bool openString_ = false;
  std::int64_t LengthByteAt_ = 0;
  std::vector<ScriptLabel> labels_;
  std::vector<ScriptPointer> pointers_;
  std::string pendingLabel_;
  // The column of each string's .TEXT line, in the order of report_.strings.
  std::vector<std::int32_t> stringColumns_;
  // Each label name with its last label, made at the end of a file that has
  // pointers: the one table the checks of the pointers, their writing and
  // their warnings all look names up in.
  LastLabels lastLabels_;
  bool sawTextBlock_ = false;
  // Whether a line so far held a UTF-8 character (looked for only with a
  // table of UTF-8 texts).
  bool sawUtf8_ = false;
  std::vector<std::size_t> looseRawCodes_;
  // The last line read, as an editor counts it.
  std::int64_t lastLine_ = 0;
  // A .START-TEXT line has been read (its value may be -1).
  bool startTextRead_ = false;
  // The failure kinds recorded once per file (OncePerFile) met so far.
  std::vector<InsertFailureKind> failedKinds_;
  // One more than the index of the last string found longer than 255 bytes.
  std::size_t tooLongString_ = 0;
  bool toldUnplaced_ = false;
  // A .PTRLIST line has been read in this file.
  bool ptrListInFile_ = false;
  bool toldListOfEarlierFile_ = false;
  // A .PTRLIST read after some of the file's pointers, until the next one.
  struct PendingList {
    std::int64_t line;
    std::int64_t column;
    std::int64_t value;
    std::size_t pointersBefore;
  };
  std::optional<PendingList> laterList_;
  BlankAtLineEndCheck blankAtEnd_;
  LabelInBlockCheck labelInBlock_;
  // Where the last character without a match was, and the column after it.
  std::int64_t noMatchLine_ = 0;
  std::int64_t noMatchNext_ = 0;
  // The bytes written since the last .START-TEXT, and those before it.
  std::optional<WriteRun> run_;
  std::vector<WriteRun> runs_;
  // The slots to be written, by offset (made once the file has been read).
  std::optional<WrittenSlots> writtenSlots_;
};

// Inserts the script `reader` reads; the part shared by files and text in
// memory, from the "Inserting" line on.
// `into` is `rom` itself, or null for a trial (see ScriptInserter).
int InsertScript(const RomImage& rom, RomImage* into, const EncodeIndex& index,
                 std::optional<std::int32_t>& PtrListOffset, ScriptReader& reader, LogSink& window,
                 InsertFileReport& report, const EarlierStrings* earlier, InsertBuffers* buffers) {
  report.opened = true;
  LogKeeper log(window);
  std::string inserting;
  inserting.reserve(report.path.size() + 14);
  inserting.append("Inserting '").append(report.path).append("'.");
  log.Keep(std::move(inserting));

  ScriptInserter inserter(rom, into, index, PtrListOffset, log, report, earlier, buffers);

  // One walk over the whole file, also past a failure. A lent line starts
  // afresh, keeping only the room its text had.
  ScriptLine ownLine;
  ScriptLine& line = buffers != nullptr ? buffers->line : ownLine;
  if (buffers != nullptr) {
    std::string text = std::move(line.text);
    line = ScriptLine{};
    line.text = std::move(text);
    line.text.clear();
  }
  while (reader.Next(inserter.Block(), line)) inserter.Walk(line);

  // A file that could not be read to its end must not count as inserted.
  // Nor a UTF-16 file, which gives no lines at all.
  if (reader.Failed() || reader.Utf16()) {
    if (!inserter.Failed()) {
      log.AppendLog("Error: Could not read INPUT TEXT file.");
      if (reader.Utf16()) log.AppendLog(kUtf16Refused);
      log.AppendLog("       Fix the error before continuing.");
      if (reader.Failed()) {
        // The lines above name no file: which one, and why.
        log.AppendLog("       '" + report.path + "'");
        log.AppendLog(ReasonLine(SystemReason(reader.ReadError() != 0 ? reader.ReadError() : EIO)));
      }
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
  inserter.Finish();
  inserter.NameTheStringThatGrew();
  const bool inserted = !inserter.Failed();
  inserter.FillReport();
  inserter.AddFileWarnings(reader);

  if (!inserted) {
    report.failureLog.assign(log.Lines().begin() + 1, log.Lines().end());
    inserter.Undo();
    log.AppendLog("       Changes from this file were undone.");
    for (const InsertWarning& warning : LoggedWarnings(report)) {
      log.AppendLog(WarningLogLine(warning));
    }
    log.Send(report);
    return -1;
  }
  for (const InsertWarning& warning : report.warnings) log.AppendLog(WarningLogLine(warning));
  report.inserted = true;
  log.Send(report);
  return 0;
}

}  // namespace

int InsertScriptFile(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     LogSink& window, InsertFileReport& report, const EarlierStrings* earlier,
                     InsertBuffers* buffers) {
  report = InsertFileReport{};
  report.path = path;
  const WholeFile file = ReadWholeFile(path);
  if (!file.opened) {
    const int error = file.error;
    LogKeeper log(window);
    log.AppendLog("Error: Could not open INPUT TEXT file.");
    log.AppendLog("       Fix the error before continuing.");
    // The two lines above name no file: which one, and why.
    log.AppendLog("       '" + path + "'");
    log.AppendLog(ReasonLine(SystemReason(error)));
    report.failure = InsertFailure{InsertFailureKind::kCannotOpen, 0, 0, "could not open the file"};
    log.Send(report);
    return -1;
  }
  // A read that failed is met after the bytes, as the walk over a stream
  // meets it.
  ScriptReader reader(file.bytes, file.error);
  return InsertScript(rom, &rom, index, PtrListOffset, reader, window, report, earlier, buffers);
}

int InsertScriptText(RomImage& rom, const EncodeIndex& index,
                     std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                     std::string_view text, LogSink& window, InsertFileReport& report,
                     const EarlierStrings* earlier, InsertBuffers* buffers) {
  report = InsertFileReport{};
  report.path = path;
  ScriptReader reader(text);
  return InsertScript(rom, &rom, index, PtrListOffset, reader, window, report, earlier, buffers);
}

int TrialInsertScriptText(const RomImage& rom, const EncodeIndex& index,
                          std::optional<std::int32_t>& PtrListOffset, const std::string& path,
                          std::string_view text, LogSink& window, InsertFileReport& report) {
  report = InsertFileReport{};
  report.path = path;
  ScriptReader reader(text);
  return InsertScript(rom, nullptr, index, PtrListOffset, reader, window, report, nullptr, nullptr);
}

}  // namespace h4
