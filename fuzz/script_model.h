#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "insert/script_reader.h"

namespace h4::fuzz {

// A plain reading of the script format, written apart from the program's
// script reader so the two can be compared.

// The line without the characters of code 0x00 to 0x20 at either end.
std::string ModelTrim(const std::string& line);

// A number literal by its rules, the C library's strtoull doing the digits.
std::int32_t ModelNumber(const std::string& token);

// The kind and argument of a trimmed line, inside or outside a block.
ClassifiedLine ModelClassify(const std::string& trimmed, bool inside);

// One line of a script as the insertion acts on it.
struct ModelLine {
  ClassifiedLine classified;
  std::int64_t lineNumber = 0;
  std::string text;  // trimmed
};

// The lines of a script file: its reads (SplitTextFile), each trimmed and
// classified under the block state that the .TEXT and .ENDT lines before it
// leave, the rest of a long comment line staying a comment.
std::vector<ModelLine> ModelScriptLines(std::span<const std::uint8_t> bytes);

}  // namespace h4::fuzz
