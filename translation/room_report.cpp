/*
 * Lays out the result of one file's dry run as text. FormatRoomReport appends to a single string
 * from top to bottom, and tests which region bounds are known before each figure that needs them.
 * A file that was not opened ends after the status line, and one without strings ends before the
 * list of the longest.
 */
#include "translation/room_report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace h4 {

namespace {

// printf into a string; every use below stays far under the buffer's size.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char buffer[160];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  // snprintf returns the length the text wanted, which can pass the buffer, or a negative number
  // on an error. The clamp keeps the copy to the 159 characters the buffer can hold before its
  // NUL.
  return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, 159)));
}

// "1 byte", "2 bytes".
std::string Count(std::int64_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

const char* Status(const InsertFileReport& report) {
  if (!report.opened) return "could not be opened";
  return report.inserted ? "inserted" : "failed";
}

}  // namespace

std::string FormatRoomReport(std::string_view name, const InsertFileReport& report, int emptied,
                             const TranslationProgress* progress) {
  std::string text(name);
  text += ": ";
  text += Status(report);
  text += "\n";
  if (!report.opened) return text;

  const bool hasStart = report.StartOffset >= 0;
  const bool hasEnd = report.EndOffset >= 0;
  if (hasStart && hasEnd) {
    // Widened to 64 bits before subtracting. 0x2FC50 - 1 - 0x2F07D gives 3026; bounds in the wrong
    // order give a negative number, shown as 0.
    const std::int64_t room = std::int64_t{report.EndOffset} - 1 - report.StartOffset;
    text += Format("  region:  0x%" PRIX32 " to 0x%" PRIX32 ", ",
                   static_cast<std::uint32_t>(report.StartOffset),
                   static_cast<std::uint32_t>(report.EndOffset));
    text += Count(std::max<std::int64_t>(room, 0), "byte") + " of room\n";
  } else {
    text += hasStart ? "  region:  no .END-TEXT\n"
            : hasEnd ? "  region:  no .START-TEXT\n"
                     : "  region:  no .START-TEXT, no .END-TEXT\n";
  }
  if (hasStart) {
    // Needs the start alone, so it is shown without .END-TEXT too. A highest position below the
    // start counts as 0 bytes.
    const std::int64_t used =
        std::max<std::int64_t>(report.HighestWritePos - report.StartOffset, 0);
    text += "  used:    " + Count(used, "byte") + " in " +
            Count(static_cast<std::int64_t>(report.strings.size()), "string") + "\n";
  }
  if (hasStart && hasEnd) {
    const std::int64_t room =
        std::max<std::int64_t>(std::int64_t{report.EndOffset} - 1 - report.StartOffset, 0);
    const std::int64_t used =
        std::max<std::int64_t>(report.HighestWritePos - report.StartOffset, 0);
    // Negative when the strings overrun: 3026 of room and 3030 used give -4, written as "none, 4
    // bytes over".
    const std::int64_t left = room - used;
    text += left >= 0 ? "  left:    " + Count(left, "byte") + "\n"
                      : "  left:    none, " + Count(-left, "byte") + " over\n";
  }
  if (emptied > 0) {
    text += "  emptied: " + Count(emptied, "string") +
            (emptied == 1 ? " will be written empty; the image holds text for it now\n"
                          : " will be written empty; the image holds text for them now\n");
  }
  if (progress != nullptr) text += "  " + TranslationProgressText(*progress) + "\n";
  if (report.strings.empty()) return text;

  // Sorts indexes, not the strings, so that i + 1 is still the string's number afterwards. The
  // stable sort keeps equal lengths in file order.
  std::vector<std::size_t> order(report.strings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return report.strings[a].length > report.strings[b].length;
  });
  order.resize(std::min(order.size(), kRoomReportLongest));
  text += "  longest strings (bytes, string number, label):\n";
  for (const std::size_t i : order) {
    const InsertedString& string = report.strings[i];
    const std::string number = Format("#%zu", i + 1);
    text += Format("    %5d  %4s  ", string.length, number.c_str());
    text += string.label.empty() ? "(no label)" : string.label;
    text += "\n";
  }
  return text;
}

}  // namespace h4
