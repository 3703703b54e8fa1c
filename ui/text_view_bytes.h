#pragma once

#include <QString>
#include <string_view>

#include "app/save_text_data.h"
#include "table/table_encoding.h"

namespace h4 {

// The text view holds bytes, shown in the view's encoding (app/view_text.h
// has the rules): one byte per character, byte b as the character with code
// b, so that what Decode Text puts in the view is saved back byte for byte;
// or UTF-8, for tables whose texts are UTF-8. CR LF, a lone CR and a lone LF
// each end a line.
QString ViewTextFromBytes(std::string_view bytes, TextEncoding encoding);

// The view's content as Save TEXT DATA writes it. `rawText` is the view's
// document as QTextDocument::toRawText() gives it: lines separated by
// U+2029, no separator after the last. Each line break (U+2029, and the
// U+2028 that Shift+Enter types) becomes CR LF; every other character
// becomes its byte or bytes in `encoding`; nullopt when one cannot be
// written in it.
TextViewBytes BytesFromViewText(const QString& rawText, TextEncoding encoding);

}  // namespace h4
