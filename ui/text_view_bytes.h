#pragma once

#include <QString>
#include <string_view>

#include "app/save_text_data.h"

namespace h4 {

// The text view holds bytes: byte b is shown as the character with code b
// (Latin-1), so that what Decode Text puts in the view is saved back byte for
// byte. CR LF, a lone CR and a lone LF each end a line.
QString ViewTextFromBytes(std::string_view bytes);

// The view's content as Save TEXT DATA writes it. `rawText` is the view's
// document as QTextDocument::toRawText() gives it: lines separated by
// U+2029, no separator after the last. Each line break (U+2029, and the
// U+2028 that Shift+Enter types) becomes CR LF; every other character must
// have a code up to 0xFF and becomes that byte, else the result is nullopt.
TextViewBytes BytesFromViewText(const QString& rawText);

}  // namespace h4
