#include "common/text_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace h4 {

namespace {

constexpr int kEndOfFileMark = 0x1A;

// How many of the `count` bytes at `bytes` come before the first CR, LF or
// 0x1A. Eight bytes at a time while none of them is below 0x1B (all three
// are), one at a time from the word that holds one.
std::size_t PlainBytes(const unsigned char* bytes, std::size_t count) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    // Non-zero exactly when some byte of the word is below 0x1B.
    if (((word - kOnes * 0x1B) & ~word & (kOnes * 0x80)) != 0) break;
  }
  while (at < count && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != kEndOfFileMark) {
    ++at;
  }
  return at;
}

}  // namespace

TextLineReader::TextLineReader(std::FILE* file)
    : file_(file), buffer_(std::make_unique<std::array<unsigned char, 64 * 1024>>()) {
  data_ = buffer_->data();
}

TextLineReader::TextLineReader(std::string_view text, int readError)
    : data_(reinterpret_cast<const unsigned char*>(text.data())),
      len_(text.size()),
      textError_(readError) {
  // All the bytes are at hand from the start.
}

bool TextLineReader::Refill() {
  if (ended_) return false;
  if (file_ == nullptr) {
    ended_ = true;
    failed_ = textError_ != 0;
    readError_ = textError_;
    return false;
  }
  errno = 0;
  len_ = std::fread(buffer_->data(), 1, buffer_->size(), file_);
  const int error = errno;
  pos_ = 0;
  if (len_ == 0) {
    ended_ = true;
    failed_ = std::ferror(file_) != 0;
    if (failed_) readError_ = error;
    return false;
  }
  return true;
}

bool TextLineReader::LineGoesOnAfterFullRead() {
  while (true) {
    // A read error here ends the bytes as the next read would have met it;
    // the piece already read stands.
    if (pos_ == len_ && !Refill()) return false;
    const unsigned char c = data_[pos_];
    if (c != '\r') return c != '\n' && c != kEndOfFileMark;
    ++pos_;
    carriageReturnTaken_ = true;
  }
}

int TextLineReader::GetByte() {
  if (pos_ == len_ && !Refill()) return -1;
  return data_[pos_++];
}

ByteOrderMark TextLineReader::SkipByteOrderMark() {
  // Three bytes decide, or fewer when the file is shorter (or fails sooner).
  // The end of the file, or a read error, is left for the reads to meet: a
  // 0x1A before it ends the file first.
  if (file_ != nullptr) {
    while (len_ - pos_ < 3 && !ended_) {
      const std::size_t got = std::fread(buffer_->data() + len_, 1, buffer_->size() - len_, file_);
      if (got == 0) break;
      len_ += got;
    }
  }
  const unsigned char* first = data_ + pos_;
  const std::size_t held = len_ - pos_;
  if (held >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
    pos_ += 3;
    return ByteOrderMark::kUtf8;
  }
  if (held >= 2 &&
      ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
    return ByteOrderMark::kUtf16;
  }
  return ByteOrderMark::kNone;
}

bool TextLineReader::Next(TextPiece& piece) {
  piece.text.clear();
  piece.lineFeed = false;
  piece.lineGoesOn = false;
  piece.line = line_;
  piece.column = column_;
  piece.loneCarriageReturn.reset();
  std::size_t taken = 0;  // characters of this read, the line feed included
  // The last byte was a CR: lone if a plain byte comes next.
  bool afterCarriageReturn = std::exchange(carriageReturnTaken_, false);
  while (taken < kMaxRead) {
    if (pos_ == len_ && !Refill()) break;
    // The run of plain bytes at hand, up to the read's limit, in one go.
    const std::size_t limit = std::min(len_ - pos_, kMaxRead - taken);
    const unsigned char* const run = data_ + pos_;
    std::size_t plain = PlainBytes(run, limit);
    piece.text.append(reinterpret_cast<const char*>(run), plain);
    pos_ += plain;
    taken += plain;
    if (afterCarriageReturn && plain > 0) {
      afterCarriageReturn = false;
      if (!piece.loneCarriageReturn) piece.loneCarriageReturn = piece.text.size() - plain;
    }
    if (plain == limit) continue;
    const unsigned char c = data_[pos_++];
    if (c == '\r') {
      afterCarriageReturn = true;
      continue;
    }
    if (c == kEndOfFileMark) {
      // One look past the mark, to tell whether it cut the file short; a
      // read error there is not the file's, which has ended.
      const bool failedBefore = failed_;
      const int errorBefore = readError_;
      endMark_ = EndMark{line_, column_ + static_cast<std::int64_t>(taken), GetByte() >= 0};
      failed_ = failedBefore;
      readError_ = errorBefore;
      break;
    }
    // A line feed.
    piece.lineFeed = true;
    ++line_;
    column_ = 1;
    return true;
  }
  if (taken == kMaxRead) {
    column_ += static_cast<std::int64_t>(taken);
    piece.lineGoesOn = LineGoesOnAfterFullRead();
    return true;
  }
  // The end of the bytes, or a 0x1A.
  ended_ = true;
  len_ = pos_;  // nothing after the end mark is ever read
  column_ += static_cast<std::int64_t>(taken);
  return taken > 0;
}

}  // namespace h4
