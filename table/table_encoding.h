#pragma once

#include "table/char_table.h"

namespace h4 {

// How the text view shows the bytes of a script, and takes them back.
enum class TextEncoding {
  // One byte per character: byte b is the character with code b (Latin-1).
  // Every byte string shows, and every character up to 0xFF is one byte.
  kLatin1,
  // UTF-8: a valid sequence is one character.
  kUtf8,
};

// Whether every text of `table` (both lookup tables) is valid UTF-8 and at
// least one holds a character beyond ASCII: then its texts read right only
// as UTF-8. A table of ASCII texts alone, an empty table, or one whose texts
// are not all valid UTF-8 answers false.
bool TableTextsAreUtf8(const CharTable& table);

// The encoding the text view uses with `table`: UTF-8 when
// TableTextsAreUtf8, else one byte per character.
TextEncoding ViewEncodingFor(const CharTable& table);

}  // namespace h4
