// The revision date of a PO file's header: the local time and its offset
// from UTC, to the minute, in zones east and west of UTC and across a
// change of day.

#include "translation/po_header.h"

#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace h4 {
namespace {

TEST(PoRevisionDate, IsTheLocalTimeWithItsOffset) {
  struct Row {
    const char* zone;
    std::int64_t seconds;
    const char* date;
  };
  // 1767225600 is 2026-01-01 00:00:00 UTC.
  const Row rows[] = {
      {"UTC0", 1767225600, "2026-01-01 00:00+0000"},
      {"UTC0", 1767225600 + 59, "2026-01-01 00:00+0000"},
      {"UTC0", 1767225600 + 9 * 3600 + 30 * 60, "2026-01-01 09:30+0000"},
      {"<+0530>-5:30", 1767225600, "2026-01-01 05:30+0530"},
      {"<-03>3", 1767225600, "2025-12-31 21:00-0300"},
      {"<-0930>9:30", 1767225600 + 9 * 3600, "2025-12-31 23:30-0930"},
      {"<+14>-14", 1767225600 + 10 * 3600, "2026-01-02 00:00+1400"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " at " + std::to_string(row.seconds));
    const test::ScopedTimeZone zone(row.zone);
    EXPECT_EQ(PoRevisionDate(row.seconds), row.date);
  }
}

}  // namespace
}  // namespace h4
