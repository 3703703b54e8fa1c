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
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  // The offset is worked out here, not by strftime's %z, which the page's C
  // library gets wrong for a zone off the hour ("+0580" for "+0530").
  const long offset = local.tm_gmtoff / 60;
  const long minutes = offset < 0 ? -offset : offset;
  // Two digits of `n` (0 to 99).
  const auto two = [](long n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  return std::string(text) + (offset < 0 ? '-' : '+') + two(minutes / 60) + two(minutes % 60);
}

}  // namespace h4
