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

// What the texts of `table` (both lookup tables) are written in: ASCII
// alone (an empty table too); UTF-8, every text valid UTF-8 and at least one
// with a character beyond ASCII, so that they read right only as UTF-8; or
// single bytes, when a text is not valid UTF-8.
enum class TableTexts { kAscii, kUtf8, kSingleBytes };
TableTexts KindOfTableTexts(const CharTable& table);

// Whether the table's texts are UTF-8 (KindOfTableTexts).
bool TableTextsAreUtf8(const CharTable& table);

// The encoding the text view uses with `table`: UTF-8 when
// TableTextsAreUtf8, else one byte per character.
TextEncoding ViewEncodingFor(const CharTable& table);

}  // namespace h4
