#pragma once

#include <cstdint>

namespace h4::test {

// How far the process's peak resident memory rose while the object lived.
// The peak is the process's high-water mark, so a test that follows a
// hungrier one sees a growth of 0: the measure can only err on the lenient
// side (ctest runs each test in a process of its own, where it is exact).
class PeakMemoryGrowth {
 public:
  PeakMemoryGrowth();
  // Bytes by which the peak rose since construction.
  std::int64_t Bytes() const;

 private:
  std::int64_t start_;
};

// A bound for memory use that allows for the sanitizers: AddressSanitizer
// keeps freed blocks in quarantine and shadows every allocation, so the same
// code holds more memory under it.
std::int64_t MemoryBound(std::int64_t plainBytes);

// The same for code that allocates and frees far more than it ever holds
// (a walk over a long line, piece by piece): under AddressSanitizer the freed
// blocks fill its quarantine, up to its size (256 MiB by default), before
// any is reused, so the peak rises by that much whatever the code keeps.
// Outside the sanitizers the bound is as strict as MemoryBound's.
std::int64_t ChurningMemoryBound(std::int64_t plainBytes);

}  // namespace h4::test
