#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/window_layer.h"
#include "insert/earlier_strings.h"
#include "insert/insert_report.h"
#include "insert/insert_warnings.h"
#include "insert/line_encoder.h"
#include "insert/script_reader.h"
#include "insert/write_journal.h"
#include "rom/rom_image.h"

namespace h4 {

// What inserting one file builds and drops again: the lists its walk keeps,
// the line it reads into and its journal's saved bytes. A command that
// inserts several files keeps one and lends it to each file in turn, so
// that a command of many small files reuses that storage instead of
// allocating it anew for every file. Only the capacity is reused: each file
// starts from empty lists, and nothing one file leaves there is read by the
// next. Its members are the insertion's own.
struct InsertBuffers {
  std::vector<ScriptLabel> labels;
  std::vector<ScriptPointer> pointers;
  std::vector<std::int32_t> stringColumns;
  std::vector<WriteRun> runs;
  std::vector<std::size_t> looseRawCodes;
  ScriptLine line;
  WriteJournal::Storage journal;
};

// Inserts one script file into rom.RomData; the per-file part of Insert TEXT
// data to ROM, with no dialog of its own.
//
// Reads `path` whole (ReadWholeFile) and inserts its bytes as
// InsertScriptText does, a read that failed met after them; when it cannot
// be opened, logs "Error: Could not open INPUT
// TEXT file." and "       Fix the error before continuing." and returns -1
// with nothing changed. Otherwise logs "Inserting '" + path + "'.", starts
// from a fresh file state (WritePos 0, StartOffset and EndOffset -1, no labels
// or pointers, outside a block) and acts on every line of the file in order:
//   .START-TEXT n   StartOffset = WritePos = n;
//   .END-TEXT n     EndOffset = n;
//   .PTRLIST n      PtrListOffset = n (it outlives the file and the command);
//   .POINTER name   fixes the pointer's slot now: PtrListOffset + 2 * (the
//                   number of pointers the file declared before it);
//   label           address FileOffsetToCpu(WritePos);
//   .TEXT           room check, then StartOffset must be declared, then the
//                   byte at WritePos must be inside the image; writes the
//                   string's length byte 0 there and opens the block;
//   .ENDT           closes the block;
//   text line       inside a block of a file with a StartOffset, encoded by
//                   EncodeTextLine into the open string; anywhere else an
//                   error.
// At the end of the file each label, in declaration order, writes its address
// (low byte first) into the slot of every pointer of the same name (compared
// byte for byte), in pointer order; a pointer without its label keeps its
// bytes. Every byte written into RomData sets rom.RomModified.
//
// A file that begins with a UTF-16 byte-order mark is refused after its
// "Inserting" line: "Error: Could not read INPUT TEXT file.", the line saying
// it is UTF-16 text and "       Fix the error before continuing.". A UTF-8
// byte-order mark at its very start is skipped.
//
// A .POINTER line fails when no .PTRLIST line has been read since the
// program started (PtrListOffset is nullopt), when its slot lies outside
// the image (below 0 or above RomSize - 2) or inside its iNES header (the
// first 16 bytes, where no byte is ever written). At the end of the file,
// before any pointer is written, a pointer that would be written (a label
// has its name) onto a byte the file wrote as a string fails the file
// ("[N] Insert Error: Pointer slot inside the strings of this file.", N
// counted from its .POINTER line).
//
// What the file does that its user may not have meant is done, and told:
// the report's warnings (see InsertWarningKind), each logged as one line
// (WarningLogLine) after the file's other lines; of a file that failed,
// those LoggedWarnings gives, after the line saying its changes were undone.
//
// `earlier` (when given) holds the strings of the files inserted before this
// one in the same command: a pointer slot this file writes onto one of them
// is warned about. `buffers` (when given) lends the file its working storage
// (see InsertBuffers); the insertion is the same without it.
//
// Returns 0 when the whole file got through. On any failure after the
// "Inserting" line (the failure's own lines logged, the file closed) every
// byte this file wrote is restored, rom.RomModified gets back the value it had
// before the file, "       Changes from this file were undone." is logged,
// and -1 is returned; PtrListOffset keeps what the file set.
//
// `report` is overwritten with what the file did (see InsertFileReport),
// its failure included: where it stopped as an editor counts lines, and why.
// Precondition: `index` was built from the table in use.
[[nodiscard]] int InsertScriptFile(RomImage& rom, const EncodeIndex& index,
                                   std::optional<std::int32_t>& PtrListOffset,
                                   const std::string& path, LogSink& window,
                                   InsertFileReport& report,
                                   const EarlierStrings* earlier = nullptr,
                                   InsertBuffers* buffers = nullptr);

// The same insertion for a script held in memory: `text` is read exactly as
// the same bytes in a file would be (254-character reads, CRs dropped, 0x1A
// ends it), and everything else, the Log lines included, is what
// InsertScriptFile does once it has opened its file. `path` names the script
// in the "Inserting" line and the report (the file the text came from, when
// there is one). Both run one and the same routine.
[[nodiscard]] int InsertScriptText(RomImage& rom, const EncodeIndex& index,
                                   std::optional<std::int32_t>& PtrListOffset,
                                   const std::string& path, std::string_view text, LogSink& window,
                                   InsertFileReport& report,
                                   const EarlierStrings* earlier = nullptr,
                                   InsertBuffers* buffers = nullptr);

// InsertScriptText as a trial: the same walk, Log lines and report, while
// `rom` is left as it is; the bytes the insertion would write are kept in
// its journal, a page at a time, so that a trial costs the pages it writes
// rather than a copy of the image. The image must not change meanwhile.
[[nodiscard]] int TrialInsertScriptText(const RomImage& rom, const EncodeIndex& index,
                                        std::optional<std::int32_t>& PtrListOffset,
                                        const std::string& path, std::string_view text,
                                        LogSink& window, InsertFileReport& report);

}  // namespace h4
