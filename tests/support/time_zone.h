#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace h4::test {

// The local time zone is `zone` (a TZ value, such as "<+0530>-5:30") while
// this lives, for this process and the programs it starts; then as before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace h4::test
