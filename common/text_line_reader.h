#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace h4 {

// One read from a text file: at most kMaxRead characters, the line feed that
// ends it counted among them but not stored.
struct TextPiece {
  std::string text;
  // True when the read stopped at a line feed. False when it stopped because
  // kMaxRead characters were taken (the line goes on in the next piece) or
  // because the file ended.
  bool lineFeed = false;
  // True when characters of the piece's line follow it in the next piece: it
  // is a full read (kMaxRead characters, no line feed) and what comes next is
  // not a line end. False for a piece that stopped at a line feed or at the
  // end of the file, and for a full read after which only carriage returns
  // and then a line feed, a 0x1A or the end of the file come (that line
  // feed still gives an empty piece of its own).
  bool lineGoesOn = false;
  // Where the piece begins as an editor shows the file: `line` counts line
  // feeds from 1, `column` counts the characters before it on that line from
  // 1 (carriage returns, which the reader drops, are not counted). A line
  // split into several pieces gives them one line and growing columns.
  std::int64_t line = 1;
  std::int64_t column = 1;
  // Where the first carriage return of the piece that no line feed follows
  // stood: the index in `text` of the character after it. Editors show such
  // a lone CR as a line break; the reader drops it like any CR, so the
  // characters on both sides read as one line. A run of CRs before a line
  // feed, and CRs at the end of the file, are line ends, not lone.
  std::optional<std::size_t> loneCarriageReturn;
};

// What the first bytes of a text file say about its encoding.
enum class ByteOrderMark {
  kNone,   // no mark: single-byte or UTF-8 text
  kUtf8,   // EF BB BF, as editors on Windows often begin a UTF-8 file
  kUtf16,  // FF FE or FE FF: UTF-16 text, which neither format can be
};

// Reads table files and scripts the way both formats define text files:
// - every carriage return is dropped wherever it stands, so CR LF and LF line
//   ends read alike;
// - a byte 0x1A ends the file;
// - one read takes at most 254 characters, the line feed included, so a
//   longer line comes out as several pieces, each a line of its own for the
//   formats (a line of exactly 254 characters is followed by an empty piece);
// - bytes are passed through unchanged, zero bytes included.
// The bytes come from an open stream or from text held in memory; both are
// read by the same rules here, so that text in memory (the window's view, a
// test's script) reads exactly as the same bytes saved to a file would.
// The reader owns neither the stream nor the text.
class TextLineReader {
 public:
  static constexpr std::size_t kMaxRead = 254;

  explicit TextLineReader(std::FILE* file);
  // Reads `text` as the content of a file; it must outlive the reader.
  // `readError`, when not 0, is the errno value of a read that failed after
  // `text` (what a file gave before it): met, as a stream's would be, once
  // the text is read to its end.
  explicit TextLineReader(std::string_view text, int readError = 0);

  // Looks at the very start of the file; call it before the first Next, or
  // not at all. A UTF-8 byte-order mark is skipped, so that the first line
  // reads as an editor shows it. A UTF-16 one is left where it is: the caller
  // refuses the file.
  ByteOrderMark SkipByteOrderMark();

  // Reads the next piece. Returns false at the end of the file, at a 0x1A
  // byte, or on a read error (see Failed).
  bool Next(TextPiece& piece);

  // True when the stream reported a read error (text in memory: when it was
  // given one).
  bool Failed() const { return failed_; }
  // The system's error number of that read error (0 when it gave none).
  int ReadError() const { return readError_; }

  // Where a 0x1A byte ended the file (its line and column, counted as in
  // TextPiece), and whether any byte followed it; nullopt while none has.
  struct EndMark {
    std::int64_t line = 1;
    std::int64_t column = 1;
    bool bytesFollow = false;
  };
  const std::optional<EndMark>& EndMarkMet() const { return endMark_; }

 private:
  // Next byte, or -1 at the end of the bytes.
  int GetByte();
  // Makes the next block of bytes available; false at the end.
  bool Refill();
  // After a full read: whether a character of the same line comes next. The
  // carriage returns before it are taken (and remembered, in case a plain
  // byte makes them lone); the byte that decides is left for the next read.
  bool LineGoesOnAfterFullRead();

  std::FILE* file_ = nullptr;
  // The stream's read buffer; absent for text in memory.
  std::unique_ptr<std::array<unsigned char, 64 * 1024>> buffer_;
  // The bytes at hand: the buffer's filled part, or the whole text.
  const unsigned char* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  int readError_ = 0;
  // The read error text in memory ends in; 0 for none.
  int textError_ = 0;
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;
  // LineGoesOnAfterFullRead took carriage returns the next read begins after.
  bool carriageReturnTaken_ = false;
  std::optional<EndMark> endMark_;
};

}  // namespace h4
