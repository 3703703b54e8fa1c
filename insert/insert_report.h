#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_warning.h"
#include "common/window_layer.h"
#include "insert/insert_failure.h"

namespace h4 {

// One string that a script file wrote: the one opened by a .TEXT line.
struct InsertedString {
  // File offset of its length byte.
  std::int32_t offset = 0;
  // Encoded bytes it holds after its length byte (what the length byte
  // counts). For a file that failed, see InsertFileReport::failure.
  int length = 0;
  // Name of the last label line read after the previous .TEXT line (or after
  // the start of the file) and before this string's .TEXT line; empty when
  // there was none.
  std::string label;
  // The lines of its block as an editor counts them (line feeds from 1): its
  // .TEXT line, and the .ENDT line that closed it or, without one, its last
  // text line.
  std::int64_t firstLine = 0;
  std::int64_t lastLine = 0;

  friend bool operator==(const InsertedString&, const InsertedString&) = default;
};

// What a warning of the insertion is about.
enum class InsertWarningKind {
  kOutsideTextBank,      // strings written outside the text bank (0x2C010 to 0x3000F)
  kPointerWithoutLabel,  // a .POINTER whose name no label of the file has: its slot keeps its bytes
  kEndMarkCutsFile,      // a 0x1A byte ended the file while more bytes followed it
  kLooseRawCode,         // "[$" not followed by two hexadecimal digits and "]"
  kStringsEmptied,       // strings that hold text in the image written empty
  kNoTextBlock,          // a script without any .TEXT line
  kPointerSlotsOutsideTextBank,  // pointer slots written outside the text bank
  kPointerSlotOnEarlierFile,     // a pointer slot on a string an earlier file of the command wrote
  kStartTextMovesBack,           // a .START-TEXT whose strings overwrite the file's own strings
  kLoneCarriageReturn,           // a CR without a line feed, which editors show as a line break
  kFileEndsInsideBlock,          // the file ends before the .ENDT of its last block
  kLineSplitChangesText,         // a long text line whose 254-character split drops or changes text
  kNulTrimmed,                   // zero bytes trimmed off a line's ends
  kLabelDefinedAgain,            // a label name declared twice, with pointers that name it
  kDirectiveFromLongerWord,      // a directive recognised by the start of a longer word (".TEXTT")
  kDoesNotFitTheBox,  // text the game's box does not show as written (a preview profile's warning)
  kGlossaryTermMissing,        // a glossary term of the original whose translation the string lacks
  kPointerListOfEarlierFile,   // .POINTER lines of a file without a .PTRLIST of its own
  kPointerListGoesOnCounting,  // a second .PTRLIST whose slots go on from the pointers before it
  kDirectiveDropsText,         // text after .TEXT or .ENDT on its line, which is not read
  kLabelInsideBlock,           // a line of a block read as a label: its text is not written
  kBlankDroppedAtLineEnd,      // a blank at a line's end dropped, joining two words
};

// Something the insertion did as the script says, but which the user may not
// have meant; see FileWarning for its place and words.
struct InsertWarning : FileWarning {
  InsertWarningKind kind = InsertWarningKind::kOutsideTextBank;

  friend bool operator==(const InsertWarning&, const InsertWarning&) = default;
};

// What inserting one script file did, for reports such as a room check of a
// dry run.
//
// A file that failed is still measured to its end: from the failure on
// nothing more is written or logged, but its strings, their lengths and
// HighestWritePos go on as if every byte had been written (a character
// without a match counts as its bytes in the script, one byte each, as the
// user means it to stand for something), so the report tells how much room
// the whole file needs. Only a failure before any .START-TEXT stops the
// count for the strings that have no place yet.
struct InsertFileReport {
  // The path as the file dialog gave it.
  std::string path;
  // False when the file could not be opened (only `failure` is filled then).
  bool opened = false;
  // True when the whole file got through and its pointers were written;
  // false when it failed, in which case everything it wrote was undone.
  bool inserted = false;
  // StartOffset and EndOffset as the file left them (-1: never declared).
  std::int32_t StartOffset = -1;
  std::int32_t EndOffset = -1;
  // The highest value WritePos held during the file (it starts at 0). Once
  // the file has a .START-TEXT, HighestWritePos - StartOffset is the room its
  // strings took, and EndOffset - 1 - HighestWritePos the room left (the last
  // byte a string can use is EndOffset - 2); below 0 it is the room missing.
  std::int64_t HighestWritePos = 0;
  // Every string in the order of its .TEXT line.
  std::vector<InsertedString> strings;
  // Why and where the file ended the command; nullopt when it did not. A
  // region that the strings overflow is told on the string whose growth
  // made them overflow, where that can be told (StringThatOverflowed), not
  // on the first byte past its end.
  std::optional<InsertFailure> failure;
  // The failures the walk met after `failure`, going on to the end of the
  // file with nothing written or logged, in the order it met them: each
  // character without a match and each misplaced line, the first byte past
  // the region, the image or the header, the first byte past 255 of each
  // string, each refused pointer. Any of them would fail the file once the
  // ones before it were mended. Nothing is logged of them.
  std::vector<InsertFailure> laterFailures;
  // What the walk could not judge, where it stands: strings that have no
  // place (no .START-TEXT before them) and so take no room in the count,
  // pointers whose slot is unknown (no .PTRLIST). Nothing is logged of them.
  std::vector<FileWarning> unjudged;
  // How many bytes of characters without a match the measure counts (each
  // as one byte of its string).
  std::int64_t unencodableBytes = 0;
  // The failure's own Log lines, as they were appended: those after the
  // file's "Inserting" line, up to the line saying the changes were undone
  // (not included). Empty when nothing failed or the file could not be
  // opened (its lines come before any "Inserting" line).
  std::vector<std::string> failureLog;
  // What the file did that the user may not have meant, in the order of
  // their lines (those of the whole file last), up to the end of the file.
  // The Log shows those of LoggedWarnings after the file's other lines.
  std::vector<InsertWarning> warnings;
  // How many Log lines the file gave, one after the other: from its
  // "Inserting" line (or, for a file that could not be opened, its first
  // error line) to its last warning line or the line saying its changes were
  // undone.
  std::size_t logLines = 0;
  // Those lines, each with its kind and its place (ReportLine): the
  // "Inserting" line and any other line of a file that got through are
  // kInfo without a place; the failure's own lines and the line saying the
  // changes were undone are kError at the failure's place (none when the
  // failure has none); each warning's line is kWarning at the warning's
  // place. The Log got them as AppendReportLine, in this order.
  std::vector<ReportLine> log;

  friend bool operator==(const InsertFileReport&, const InsertFileReport&) = default;
};

// Whether a warning tells how a line of the file was read (rather than what
// the whole file, once through, does to the image).
constexpr bool IsReadingWarning(InsertWarningKind kind) {
  switch (kind) {
    case InsertWarningKind::kEndMarkCutsFile:
    case InsertWarningKind::kLooseRawCode:
    case InsertWarningKind::kLoneCarriageReturn:
    case InsertWarningKind::kLineSplitChangesText:
    case InsertWarningKind::kNulTrimmed:
    case InsertWarningKind::kDirectiveFromLongerWord:
    case InsertWarningKind::kDirectiveDropsText:
    case InsertWarningKind::kLabelInsideBlock:
    case InsertWarningKind::kBlankDroppedAtLineEnd:
      return true;
    case InsertWarningKind::kOutsideTextBank:
    case InsertWarningKind::kPointerWithoutLabel:
    case InsertWarningKind::kStringsEmptied:
    case InsertWarningKind::kNoTextBlock:
    case InsertWarningKind::kPointerSlotsOutsideTextBank:
    case InsertWarningKind::kPointerSlotOnEarlierFile:
    case InsertWarningKind::kStartTextMovesBack:
    case InsertWarningKind::kFileEndsInsideBlock:
    case InsertWarningKind::kLabelDefinedAgain:
    case InsertWarningKind::kDoesNotFitTheBox:
    case InsertWarningKind::kGlossaryTermMissing:
    case InsertWarningKind::kPointerListOfEarlierFile:
    case InsertWarningKind::kPointerListGoesOnCounting:
      return false;
  }
  return false;
}

// The warnings the Log shows for a file (WarningLogLine) after its other
// lines, and the companion after its error line: every one of a file that
// got through. A file that failed changed nothing, so of its warnings only
// those that tell how a line before its failure was read, which may be why
// it failed (a loose "[$" that swallowed a "["), come after the line saying
// its changes were undone.
inline std::vector<InsertWarning> LoggedWarnings(const InsertFileReport& report) {
  if (!report.failure) return report.warnings;
  std::vector<InsertWarning> shown;
  for (const InsertWarning& warning : report.warnings) {
    const bool before =
        warning.line > 0 &&
        (warning.line < report.failure->line ||
         (warning.line == report.failure->line && warning.column <= report.failure->column));
    if (before && IsReadingWarning(warning.kind)) shown.push_back(warning);
  }
  return shown;
}

}  // namespace h4
