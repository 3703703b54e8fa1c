#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace h4 {

// One field of a PO file's header ("Name: value").
struct PoHeaderField {
  std::string name;
  std::string value;

  bool operator==(const PoHeaderField&) const = default;
};

// The header every PO file of the strings begins with, field by field in
// the order they are written, whoever writes the file (gettext's library in
// the window and the companion, a JavaScript package in the page): it names
// `project`, is dated `now` (seconds since 1970, PoRevisionDate) and says
// the text is UTF-8.
std::vector<PoHeaderField> PoHeader(const std::string& project, std::int64_t now);

// The header's text, as a PO file's header entry holds it: each field as
// "Name: value" and a line feed.
std::string PoHeaderText(const std::vector<PoHeaderField>& header);

// `seconds` (since 1970) as a PO header dates a revision, in the local time
// zone with its offset from UTC: "2027-01-04 09:30+0100".
std::string PoRevisionDate(std::int64_t seconds);

}  // namespace h4
