#include "ui/text_view_bytes.h"

namespace h4 {

QString ViewTextFromBytes(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TextViewBytes BytesFromViewText(const QString& rawText) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(rawText.size()) + 64);
  for (const QChar c : rawText) {
    const char16_t code = c.unicode();
    if (code == QChar::ParagraphSeparator || code == QChar::LineSeparator) {
      bytes += "\r\n";
    } else if (code <= 0xFF) {
      bytes.push_back(static_cast<char>(code));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace h4
