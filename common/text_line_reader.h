#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

namespace h4 {

// One read from a text file: at most kMaxRead characters, the line feed that
// ends it counted among them but not stored.
struct TextPiece {
  std::string text;
  // True when the read stopped at a line feed. False when it stopped because
  // kMaxRead characters were taken (the line goes on in the next piece) or
  // because the file ended.
  bool lineFeed = false;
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
// The reader does not own the stream.
class TextLineReader {
 public:
  static constexpr std::size_t kMaxRead = 254;

  explicit TextLineReader(std::FILE* file) : file_(file) {}

  // Looks at the very start of the file; call it before the first Next, or
  // not at all. A UTF-8 byte-order mark is skipped, so that the first line
  // reads as an editor shows it. A UTF-16 one is left where it is: the caller
  // refuses the file.
  ByteOrderMark SkipByteOrderMark();

  // Reads the next piece. Returns false at the end of the file, at a 0x1A
  // byte, or on a read error (see Failed).
  bool Next(TextPiece& piece);

  // True when the stream reported a read error.
  bool Failed() const { return failed_; }

 private:
  // Next byte of the stream, or -1 at its end.
  int GetByte();

  std::FILE* file_;
  std::array<unsigned char, 64 * 1024> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace h4
