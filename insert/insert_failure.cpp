/*
 * Puts a failed insertion into words. FailureLine joins a file's name, the place and the text of a
 * failure; DescribeNoMatch makes such a text for a character the table cannot encode. It tries the
 * explanations from the most specific on: a UTF-8 character cut by a line split, then a broken
 * one, then a plain missing entry with a note on differing encodings. It reads the first byte at
 * once, so `rest` must not be empty.
 */
#include "insert/insert_failure.h"

#include <cstdio>

#include "common/file_warning.h"
#include "common/utf8.h"

namespace h4 {

std::string FailureLine(std::string_view name, const InsertFailure& failure) {
  std::string line = ShownText(name);
  if (failure.line > 0) {
    line += ':';
    line += std::to_string(failure.line);
    line += ':';
    line += std::to_string(failure.column);
  }
  line += ": error: ";
  line += failure.what;
  return line;
}

namespace {

// Continuation bytes have 10 as their top two bits, 80 to BF.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes at the start of `rest` are a UTF-8 character cut short by
// a split (see DescribeNoMatch); 0 when they are not.
std::size_t CutUtf8Length(std::string_view rest, bool splitBefore, bool splitAfter) {
  if (const std::size_t length = Utf8LeadLength(static_cast<unsigned char>(rest[0])); length > 1) {
    // With E2 82 at the end of a piece, the lead byte asks for 3 bytes and 2 are there, so the
    // result is 2. Had 3 or more been there, the split could not be what broke the character.
    if (!splitAfter || rest.size() >= length) return 0;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (!IsContinuationByte(rest[i])) return 0;
    }
    return rest.size();
  }
  if (!splitBefore) return 0;
  std::size_t continuation = 0;
  // Three at most: a UTF-8 character has up to four bytes, and its lead byte stayed in the piece
  // before.
  while (continuation < rest.size() && continuation < 3 && IsContinuationByte(rest[continuation])) {
    ++continuation;
  }
  return continuation;
}

// " (byte C3" or " (bytes E2 82": the first `count` bytes of `rest`, in hex,
// after an opening parenthesis.
std::string BytesInHex(std::string_view rest, std::size_t count) {
  std::string hex = count == 1 ? " (byte" : " (bytes";
  for (std::size_t i = 0; i < count; ++i) {
    // Room for a blank, two digits and the terminating zero. The cast below keeps a byte such as
    // C3 from being sign-extended to more digits.
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned char>(rest[i]));
    hex += digits;
  }
  return hex;
}

}  // namespace

std::string DescribeNoMatch(std::string_view rest, bool tableIsUtf8, bool tableHasSingleBytes,
                            bool splitBefore, bool splitAfter, bool scriptHoldsUtf8) {
  const std::size_t sequence = Utf8SequenceLength(rest);
  const std::size_t count = sequence > 0 ? sequence : 1;
  const auto first = static_cast<unsigned char>(rest[0]);

  // This has to come before the test for a broken character, which E2 82 at a split would also
  // meet when the table is UTF-8.
  if (const std::size_t cut =
          sequence == 0 && !tableHasSingleBytes ? CutUtf8Length(rest, splitBefore, splitAfter) : 0;
      cut > 0) {
    std::string what = "a UTF-8 character cut short" + BytesInHex(rest, cut);
    what += IsContinuationByte(rest[0]) ? "): the bytes that begin it are not on this line"
                                        : "): the bytes that end it are not on this line";
    return what;
  }

  if (sequence == 0 && first >= 0x80 && tableIsUtf8) {
    // A lead byte and what follows it of its sequence, or a stray
    // continuation byte.
    std::size_t broken = 1;
    const std::size_t length = Utf8LeadLength(first);
    while (broken < length && broken < rest.size() && IsContinuationByte(rest[broken])) {
      ++broken;
    }
    // E2 82 before a letter gives 2 and is told as broken. A lone E9 gives 1 and may be a Latin-1
    // letter, so unless the script holds UTF-8 it goes on to the single-byte note below.
    if (scriptHoldsUtf8 || broken > 1) {
      std::string what = "a broken UTF-8 character" + BytesInHex(rest, broken);
      what +=
          "): the script is UTF-8 text, but these bytes are not a whole character (cut "
          "short, or written in another encoding)";
      return what;
    }
  }

  std::string shown;
  if (sequence > 0) {
    shown = std::string(rest.substr(0, sequence));
  } else if (first >= 0xA0) {
    // The byte as the window shows it (Latin-1), written as UTF-8.
    shown = {static_cast<char>(0xC0 | (first >> 6)), static_cast<char>(0x80 | (first & 0x3F))};
  } else if (first >= 0x20 && first < 0x7F) {
    shown = std::string(1, static_cast<char>(first));
  }

  std::string what = "no table entry for the character";
  // Control bytes, 7F and 80 to 9F leave `shown` empty and are told by their hex alone. A single
  // byte E9 has become C3 A9 here, while the hex still gives E9.
  if (!shown.empty()) what += " '" + shown + "'";
  what += BytesInHex(rest, count) + ")";
  if (sequence > 0 && !tableIsUtf8) {
    what += tableHasSingleBytes
                ? "; the script is UTF-8 text while the table's texts are single bytes"
                : "; the script is UTF-8 text while the table's texts are plain ASCII";
  } else if (sequence == 0 && first >= 0x80 && tableIsUtf8) {
    what += "; the script is single-byte text while the table's texts are UTF-8";
  }
  return what;
}

}  // namespace h4
