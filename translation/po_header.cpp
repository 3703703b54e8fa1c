#include "translation/po_header.h"

#include <ctime>

namespace h4 {

std::vector<PoHeaderField> PoHeader(const std::string& project, std::int64_t now) {
  return {
      {"Project-Id-Version", project},
      {"PO-Revision-Date", PoRevisionDate(now)},
      {"Last-Translator", ""},
      {"Language-Team", ""},
      {"Language", ""},
      {"MIME-Version", "1.0"},
      {"Content-Type", "text/plain; charset=UTF-8"},
      {"Content-Transfer-Encoding", "8bit"},
      {"X-Generator", "h4text"},
  };
}

std::string PoHeaderText(const std::vector<PoHeaderField>& header) {
  std::string text;
  for (const PoHeaderField& field : header) text += field.name + ": " + field.value + '\n';
  return text;
}

std::string PoRevisionDate(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&when, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M%z", &local);
  }
  return text;
}

}  // namespace h4
