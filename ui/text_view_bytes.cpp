/*
 * Carries text both ways between the view's QString and the bytes it stands for; Qt itself reads
 * Latin-1, and the functions of app/view_text.h and app/save_text_data.h do the rest.
 */
#include "ui/text_view_bytes.h"

#include "app/view_text.h"

namespace h4 {

QString ViewTextFromBytes(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kLatin1) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  const std::u16string text = ViewTextOfBytes(bytes, encoding);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

TextViewBytes BytesFromViewText(const QString& rawText, TextEncoding encoding) {
  // utf16() points into rawText, which outlives this call.
  return ViewTextBytes(std::u16string_view(reinterpret_cast<const char16_t*>(rawText.utf16()),
                                           static_cast<std::size_t>(rawText.size())),
                       encoding);
}

}  // namespace h4
