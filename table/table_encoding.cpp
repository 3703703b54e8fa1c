/*
 * Tells how a table's texts are encoded by scanning both lookup tables, and picks the text view's
 * encoding from that.
 */
#include "table/table_encoding.h"

#include "common/utf8.h"

namespace h4 {

TableTexts KindOfTableTexts(const CharTable& table) {
  bool beyondAscii = false;
  for (const auto* texts : {&table.DecodeTable, &table.EncodeTable}) {
    for (const std::string& text : *texts) {
      // One invalid text decides for the whole table, whatever the texts before it held.
      if (!IsValidUtf8(text)) return TableTexts::kSingleBytes;
      for (const char c : text) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    }
  }
  return beyondAscii ? TableTexts::kUtf8 : TableTexts::kAscii;
}

bool TableTextsAreUtf8(const CharTable& table) {
  return KindOfTableTexts(table) == TableTexts::kUtf8;
}

TextEncoding ViewEncodingFor(const CharTable& table) {
  return TableTextsAreUtf8(table) ? TextEncoding::kUtf8 : TextEncoding::kLatin1;
}

}  // namespace h4
