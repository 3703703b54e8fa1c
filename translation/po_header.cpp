#include "translation/po_header.h"

#include <ctime>
#include <string>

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
  // Two digits of `n` (0 to 99).
  const auto two = [](long n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  // strftime's "%Y-%m-%d %H:%M", written out: the page's C library does
  // strftime in its script, a few kilobytes the page would download for
  // this alone. The offset is worked out here too, not by strftime's %z,
  // which that library gets wrong for a zone off the hour ("+0580" for
  // "+0530").
  const std::string text = std::to_string(local.tm_year + 1900L) + '-' + two(local.tm_mon + 1) +
                           '-' + two(local.tm_mday) + ' ' + two(local.tm_hour) + ':' +
                           two(local.tm_min);
  const long offset = local.tm_gmtoff / 60;
  const long minutes = offset < 0 ? -offset : offset;
  return text + (offset < 0 ? '-' : '+') + two(minutes / 60) + two(minutes % 60);
}

}  // namespace h4
