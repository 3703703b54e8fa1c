/*
 * Sorts a dropped file into image, table or text. A name ending in .nes or .tbl decides at once;
 * otherwise the file's leading bytes are classified. One entry point reads those bytes from a path
 * and the other is handed them, but both pass on at most kDroppedFileFirstBytes with a flag for
 * whether that was the whole file, and then share one decision. Bytes that look binary lead to a
 * question, and an answer other than Yes gives no kind.
 */
#include "app/dropped_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/file_access.h"
#include "common/unique_file.h"
#include "rom/rom_image.h"

namespace h4 {

namespace {

// The size check comes first because text.end() minus a longer ending would point before the start
// of the text.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      // tolower is undefined for negative values, which a plain char above 0x7F
                      // may be, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A table file's entry line as table files are written: two hexadecimal
// digits, "=", the text.
bool IsEntryLine(std::string_view line) {
  return line.size() >= 3 && IsHexDigit(line[0]) && IsHexDigit(line[1]) && line[2] == '=';
}

}  // namespace

FileKind KindOfDroppedFileName(const std::string& name) {
  if (EndsWithNoCase(name, ".nes")) return FileKind::kRom;
  if (EndsWithNoCase(name, ".tbl")) return FileKind::kTable;
  return FileKind::kText;
}

FirstBytesSay WhatFirstBytesSay(std::span<const std::uint8_t> first, bool whole) {
  // The signature is tested before the NUL search, since a cartridge image normally holds zero
  // bytes and would otherwise be called binary.
  if (HasInesSignature(first)) return FirstBytesSay::kCartridge;
  if (std::find(first.begin(), first.end(), 0) != first.end()) return FirstBytesSay::kBinary;
  std::string_view text(reinterpret_cast<const char*>(first.data()), first.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool cut = !whole;
  // A 0x1A found here proves that the text before it is complete, so its last line counts even if
  // the file goes on.
  if (const std::size_t end = text.find('\x1A'); end != std::string_view::npos) {
    text = text.substr(0, end);
    cut = false;
  }
  std::size_t entries = 0;
  std::size_t others = 0;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    // A last line without a line feed may be half an entry. With "41=A\n42" cut there, only the
    // first line counts, one entry against none, and the answer is kTable; counting "42" would
    // make a tie and so kText.
    if (feed == std::string_view::npos && cut) break;
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    (IsEntryLine(line) ? entries : others) += 1;
  }
  // A tie is text, so an empty file, with none of either, is text too.
  return entries > others ? FirstBytesSay::kTable : FirstBytesSay::kText;
}

std::string BinaryIntoViewQuestion(const std::string& name) {
  return "'" + name + "' holds NUL bytes: it is a binary file, not a script. Open it in the " +
         "text view anyway?";
}

namespace {

// What a dropped file whose name says nothing is opened as, by its first
// bytes (`whole`: all of it), as SortDroppedFile says.
std::optional<FileKind> SortByFirstBytes(WindowLayer& window, const std::string& name,
                                         std::span<const std::uint8_t> first, bool whole) {
  switch (WhatFirstBytesSay(first, whole)) {
    case FirstBytesSay::kCartridge:
      return FileKind::kRom;
    case FirstBytesSay::kTable:
      return FileKind::kTable;
    case FirstBytesSay::kText:
      return FileKind::kText;
    case FirstBytesSay::kBinary:
      break;
  }
  if (window.AskYesNo(BinaryIntoViewQuestion(name), "Open dropped file...", EscapeAnswers::kNo) ==
      YesNoAnswer::kYes) {
    return FileKind::kText;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileKind> SortDroppedFile(WindowLayer& window, const std::string& path,
                                        const std::string& name) {
  const FileKind byName = KindOfDroppedFileName(name);
  if (byName != FileKind::kText) return byName;
  // A stream is read once, by the open that takes it: its first bytes are
  // not looked at here.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return FileKind::kText;
  }
  const UniqueFile file(OpenToRead(path));
  if (!file) return FileKind::kText;
  std::vector<std::uint8_t> first(kDroppedFileFirstBytes);
  const std::size_t got = std::fread(first.data(), 1, first.size(), file.get());
  // A file of exactly 4096 bytes fills the buffer and counts as cut, and so does one whose read
  // stopped on an error rather than at its end.
  const bool whole = got < first.size() && std::feof(file.get()) != 0;
  first.resize(got);
  return SortByFirstBytes(window, name, first, whole);
}

std::optional<FileKind> SortDroppedBytes(WindowLayer& window, const std::string& name,
                                         std::span<const std::uint8_t> bytes) {
  const FileKind byName = KindOfDroppedFileName(name);
  if (byName != FileKind::kText) return byName;
  // Strictly less, to agree with SortDroppedFile on input of exactly 4096 bytes.
  const bool whole = bytes.size() < kDroppedFileFirstBytes;
  // span::first must not be asked for more bytes than the span has, hence the min.
  return SortByFirstBytes(window, name, bytes.first(std::min(bytes.size(), kDroppedFileFirstBytes)),
                          whole);
}

}  // namespace h4
