#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/file_kind.h"
#include "common/window_layer.h"

namespace h4 {

// What a file dropped on the window (or on the page) is opened as, by its
// name's ending, whatever its case: .nes as the cartridge image (Open ROM
// file), .tbl as the table (Open TABLE file), anything else as text into the
// view (Open TEXT file). A script named script.txt is therefore a script,
// never a table.
FileKind KindOfDroppedFileName(const std::string& name);

// How many bytes from a file's start say what it is.
inline constexpr std::size_t kDroppedFileFirstBytes = 4096;

// What a file's first bytes say it is.
enum class FirstBytesSay {
  kCartridge,  // the iNES signature
  kTable,      // lines of table entries ("41=A"), more of them than other lines
  kText,       // anything else without a NUL byte
  kBinary,     // a NUL byte: not text at all (a picture, an archive)
};

// Reads `first`, the file's first bytes (all of it when `whole`; else its
// last line may be cut, and is not counted). A UTF-8 byte-order mark is
// skipped and a 0x1A ends the text, as for table files and scripts.
FirstBytesSay WhatFirstBytesSay(std::span<const std::uint8_t> first, bool whole);

// The question before a binary file goes into the text view.
std::string BinaryIntoViewQuestion(const std::string& name);

// What the dropped file at `path`, shown to the user as `name`, is opened
// as. A name that says .nes or .tbl decides. Otherwise its first bytes do:
// the iNES signature makes it the image, table entries the table, other text
// a script for the view; a binary file goes into the view only when the user
// answers Yes to BinaryIntoViewQuestion (caption "Open dropped file...";
// Escape is No), and nullopt when not: nothing is opened. A file that cannot
// be read is left to Open TEXT file, which says why.
[[nodiscard]] std::optional<FileKind> SortDroppedFile(WindowLayer& window, const std::string& path,
                                                      const std::string& name);

// SortDroppedFile of a file whose bytes the caller read (a file a page was
// handed).
[[nodiscard]] std::optional<FileKind> SortDroppedBytes(WindowLayer& window, const std::string& name,
                                                       std::span<const std::uint8_t> bytes);

}  // namespace h4
