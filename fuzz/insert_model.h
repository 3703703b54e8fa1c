#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/char_table.h"

namespace h4::fuzz {

// A plain reading of the insertion rules (the line encoder, the room and
// image checks, the insertion of script files with its undo of a failed
// file), written apart from the program so the two can be compared.

// The image and the Log as the insertion leaves them.
struct ModelImage {
  std::vector<std::uint8_t> data;
  bool modified = false;
  std::optional<std::int32_t> ptrList;
  std::vector<std::string> log;
};

// The string being written: where its write position and length byte are.
struct ModelString {
  std::int32_t writePos = 0;
  std::size_t lengthPos = 0;
};

// Encodes one trimmed text line as the line encoder does: each turn checks
// the room against `endOffset`, the image and the string's length, then
// takes the first rule that applies ("[$" and two characters; an EncodeTable
// entry beginning with "[" with a to z matched without regard to case; any
// EncodeTable entry; a one-character DecodeTable entry), the lowest index
// winning in each. Returns 0, or -1 after logging why. Sets `modified` only
// when the whole line was encoded.
int ModelEncode(std::string_view line, ModelImage& image, ModelString& string,
                std::int64_t lineNumber, std::int32_t endOffset, const CharTable& table);

// One chosen script file: the path the dialog gave and the file's bytes.
struct ModelScriptFile {
  std::string path;
  std::span<const std::uint8_t> bytes;
};

// Inserts the files one after another as Insert TEXT data to ROM does once
// its checks and its dialog are behind it: "Inserting" lines, every action of
// every line, the pointers resolved at the end of each file, a failed file
// undone whole (its bytes and RomModified) and ending the command, and the
// closing line when every file got through. Returns the number of files that
// got through.
std::size_t ModelInsert(ModelImage& image, const CharTable& table,
                        const std::vector<ModelScriptFile>& files);

}  // namespace h4::fuzz
