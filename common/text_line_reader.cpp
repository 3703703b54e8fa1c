#include "common/text_line_reader.h"

namespace h4 {

namespace {
constexpr int kEndOfFileMark = 0x1A;
}

TextLineReader::TextLineReader(std::FILE* file)
    : file_(file), buffer_(std::make_unique<std::array<unsigned char, 64 * 1024>>()) {
  data_ = buffer_->data();
}

TextLineReader::TextLineReader(std::string_view text)
    : data_(reinterpret_cast<const unsigned char*>(text.data())), len_(text.size()) {
  // All the bytes are at hand from the start.
}

bool TextLineReader::Refill() {
  if (ended_ || file_ == nullptr) return false;
  len_ = std::fread(buffer_->data(), 1, buffer_->size(), file_);
  pos_ = 0;
  if (len_ == 0) {
    ended_ = true;
    failed_ = std::ferror(file_) != 0;
    return false;
  }
  return true;
}

int TextLineReader::GetByte() {
  if (pos_ == len_ && !Refill()) return -1;
  return data_[pos_++];
}

bool TextLineReader::Next(TextPiece& piece) {
  piece.text.clear();
  piece.lineFeed = false;
  piece.line = line_;
  piece.column = column_;
  std::size_t taken = 0;  // characters of this read, the line feed included
  while (taken < kMaxRead) {
    const int c = GetByte();
    if (c == '\r') continue;
    if (c < 0 || c == kEndOfFileMark) {
      ended_ = true;
      len_ = pos_;  // nothing after the end mark is ever read
      column_ += static_cast<std::int64_t>(taken);
      return taken > 0;
    }
    ++taken;
    if (c == '\n') {
      piece.lineFeed = true;
      ++line_;
      column_ = 1;
      return true;
    }
    piece.text.push_back(static_cast<char>(c));
  }
  column_ += static_cast<std::int64_t>(taken);
  return true;
}

}  // namespace h4
