#include "common/text_line_reader.h"

namespace h4 {

namespace {
constexpr int kEndOfFileMark = 0x1A;
}

int TextLineReader::GetByte() {
  if (pos_ == len_) {
    if (ended_) return -1;
    len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    if (len_ == 0) {
      ended_ = true;
      failed_ = std::ferror(file_) != 0;
      return -1;
    }
  }
  return buffer_[pos_++];
}

ByteOrderMark TextLineReader::SkipByteOrderMark() {
  // Three bytes decide, or fewer when the file is shorter (or fails sooner).
  // The end of the file, or a read error, is left for the reads to meet: a
  // 0x1A before it ends the file first.
  while (len_ - pos_ < 3 && !ended_) {
    const std::size_t got = std::fread(buffer_.data() + len_, 1, buffer_.size() - len_, file_);
    if (got == 0) break;
    len_ += got;
  }
  const unsigned char* first = buffer_.data() + pos_;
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
  std::size_t taken = 0;  // characters of this read, the line feed included
  while (taken < kMaxRead) {
    const int c = GetByte();
    if (c == '\r') continue;
    if (c < 0 || c == kEndOfFileMark) {
      ended_ = true;
      len_ = pos_;  // nothing after the end mark is ever read
      return taken > 0;
    }
    ++taken;
    if (c == '\n') {
      piece.lineFeed = true;
      return true;
    }
    piece.text.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace h4
