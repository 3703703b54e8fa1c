/*
 * Takes the process's high-water mark of resident memory at construction and again in Bytes, so
 * the difference is the growth; the bounds that tests compare it with widen only in
 * AddressSanitizer builds.
 */
#include "robustness/memory_use.h"

#include <sys/resource.h>

namespace h4::test {

namespace {

std::int64_t PeakResidentBytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // KiB on Linux
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

PeakMemoryGrowth::PeakMemoryGrowth() : start_(PeakResidentBytes()) {}

std::int64_t PeakMemoryGrowth::Bytes() const { return PeakResidentBytes() - start_; }

std::int64_t MemoryBound(std::int64_t plainBytes) {
  // A plain bound of 1 MiB becomes 2 + 64 = 66 MiB under AddressSanitizer.
  return kAddressSanitizer ? plainBytes * 2 + (64 << 20) : plainBytes;
}

std::int64_t ChurningMemoryBound(std::int64_t plainBytes) {
  // Here 1 MiB becomes 66 + 256 = 322 MiB.
  return kAddressSanitizer ? MemoryBound(plainBytes) + (256 << 20) : plainBytes;
}

}  // namespace h4::test
