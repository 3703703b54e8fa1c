#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_line_reader.h"

namespace h4 {

// Whether the reader stands inside a text block. Only the insertion driver
// changes it (a .TEXT line moves it inside, a .ENDT line outside); reading
// and classifying lines never do.
enum class BlockState { kOutside, kInside };

// What a script line is. Exactly one kind per line.
enum class LineKind {
  kEmpty,      // nothing left after trimming; skipped inside blocks too
  kComment,    // skipped: outside a block, begins with ";", "{", "}" or "//"
  kText,       // .TEXT: opens a text block
  kEndt,       // .ENDT: closes the text block
  kStartText,  // .START-TEXT <number>
  kEndText,    // .END-TEXT <number>
  kPtrList,    // .PTRLIST <number>
  kPointer,    // .POINTER <name>
  kLabel,      // _Label_<name>[:]
  kTextLine,   // anything else: text to encode, the whole trimmed line
};

// The kind of a trimmed line and its argument.
struct ClassifiedLine {
  LineKind kind = LineKind::kEmpty;
  // The argument of kStartText, kEndText and kPtrList; 0 for other kinds.
  std::int32_t value = 0;
  // The argument of kPointer and kLabel, of any length; empty for other kinds.
  std::string name;
};

// Removes every character of code 0x00 to 0x20 at both ends of `line`;
// characters inside the line, and those from 0x80 up, stay.
std::string_view TrimLine(std::string_view line);

// Classifies a trimmed line under the block state:
// 1. an empty line is kEmpty; outside a block, a line beginning with ";",
//    "{", "}" or "//" is kComment (inside a block such a line is text);
// 2. otherwise the first of the prefixes ".TEXT", ".ENDT", ".START-TEXT",
//    ".END-TEXT", ".PTRLIST", ".POINTER", "_Label_" that the line begins with,
//    letter case ignored, decides (so ".TEXTS" is .TEXT and ".ENDTEXT" is
//    .ENDT, but ".END-TEXT" is not .ENDT); this holds inside blocks as well;
// 3. anything else is kTextLine.
// Arguments: for the four directives with one, the first "=" becomes a blank
// and the second blank-separated token is the argument, or the first token
// (the directive word itself) when there is no second; later tokens are
// ignored. A number argument goes through ParseNumber. A label line is cut at
// its first ":" before its tokens are taken, and "=" means nothing there.
ClassifiedLine ClassifyLine(std::string_view trimmed, BlockState block);

// One line of a script as the insertion driver acts on it.
struct ScriptLine : ClassifiedLine {
  // 1 for the first line read from the file, one more for each further line
  // read, whatever its kind.
  std::int64_t lineNumber = 0;
  // The trimmed line: the text of a kTextLine, the whole line for others.
  std::string text;
  // Where the trimmed line begins as an editor shows the file: the line
  // counted by line feeds from 1, and the column from 1 (the piece's own
  // column plus the characters trimmed off its start). For a piece that is
  // empty after trimming, where the piece begins.
  std::int64_t fileLine = 1;
  std::int64_t column = 1;

  // What the 254-character reads and the trimming did to the line, for the
  // insertion's warnings. A physical line longer than one read comes out in
  // several pieces: `continuesLine` is set on every piece but its first,
  // `lineGoesOn` on every piece but its last. The empty piece that the line
  // feed after a line of exactly 254 characters makes is not one of them:
  // that line ends with its full read.
  bool continuesLine = false;
  bool lineGoesOn = false;
  // How many characters trimming took off the piece's start and its end (a
  // piece that is all blanks counts them at its start).
  std::size_t trimmedAtStart = 0;
  std::size_t trimmedAtEnd = 0;
  // The column of the first zero byte that trimming took off either end;
  // 0 when it took none.
  std::int64_t trimmedNulColumn = 0;
  // The column of the character after a lone carriage return (see
  // TextPiece) that stands inside the trimmed line, joining the characters
  // an editor shows on two lines; 0 when there is none.
  std::int64_t loneCarriageReturnColumn = 0;
};

// The directive word a line of `kind` is recognised by, as the table of
// prefixes spells it (".TEXT", "_Label_"); empty for the kinds without one.
std::string_view DirectivePrefix(LineKind kind);

// Reads a script file line by line. Each read takes at most 254 characters
// (TextLineReader: CRs dropped, 0x1A ends the file), so a longer physical line
// comes out as several lines, each counted, trimmed and classified on its own.
// Only the comment lines are an exception: once a piece is a comment, the
// further pieces of the same physical line are comments too, so the tail of a
// long comment can never be read as a directive or text.
// A UTF-8 byte-order mark at the very start of the file is skipped; a file
// that begins with a UTF-16 one is not read at all (see Utf16). Text held in
// memory is read exactly as the same bytes in a file.
// The reader owns neither the stream nor the text.
class ScriptReader {
 public:
  explicit ScriptReader(std::FILE* file)
      : reader_(file), utf16_(reader_.SkipByteOrderMark() == ByteOrderMark::kUtf16) {}
  // `text` must outlive the reader. `readError` (not 0) is the read error
  // that ended what a file gave (see TextLineReader).
  explicit ScriptReader(std::string_view text, int readError = 0)
      : reader_(text, readError), utf16_(reader_.SkipByteOrderMark() == ByteOrderMark::kUtf16) {}

  // Reads the next line and classifies it under `block`. Returns false at the
  // end of the file, at a 0x1A byte, on a read error (see Failed), and at
  // once for a UTF-16 file.
  bool Next(BlockState block, ScriptLine& line);

  // True when the stream reported a read error.
  bool Failed() const { return reader_.Failed(); }
  // The system's error number of that read error (0 when it gave none).
  int ReadError() const { return reader_.ReadError(); }

  // Where a 0x1A byte ended the file, when one did.
  const std::optional<TextLineReader::EndMark>& EndMarkMet() const { return reader_.EndMarkMet(); }

  // True when the file begins with a UTF-16 byte-order mark: it gives no
  // lines, and the caller refuses it.
  bool Utf16() const { return utf16_; }

 private:
  TextLineReader reader_;
  bool utf16_;
  TextPiece piece_;
  std::int64_t lineNumber_ = 0;
  // The last piece was a comment and its physical line goes on.
  bool commentGoesOn_ = false;
  // The last piece did not end its physical line.
  bool lineGoesOn_ = false;
};

}  // namespace h4
