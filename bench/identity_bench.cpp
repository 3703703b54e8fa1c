// What knowing an image's identity costs on an 8 MiB image (the largest NES
// 2.0 boards): at the open, the page CRCs every load keeps and the SHA-1
// without header a project's base-sha1 is checked against (aim: under 20
// ms); and the six digests Image information shows, on demand.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/sha1.h"
#include "rom/image_identity.h"
#include "rom/loaded_bytes.h"

namespace {

constexpr std::size_t kImageBytes = 8u << 20;

std::vector<std::uint8_t> LargeImage() {
  std::vector<std::uint8_t> data(16 + kImageBytes);
  data[0] = 'N';
  data[1] = 'E';
  data[2] = 'S';
  data[3] = 0x1A;
  data[4] = 0;  // NES 2.0: 512 units of 16 KiB
  data[7] = 0x08;
  data[9] = 0x02;
  std::uint32_t seed = 1;
  for (std::size_t i = 16; i < data.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return data;
}

// The hashing of an open as a project opens its original: the page CRCs the
// load records (LoadedBytes::Record), then the SHA-1 without header; the
// read and the copy into RomData are not counted. Fails when the digest is
// not the one read in a separate pass.
void BM_OpenHashing8MiB(benchmark::State& state) {
  const std::vector<std::uint8_t> data = LargeImage();
  const h4::Sha1Digest expected = h4::Sha1Of(std::span(data).subspan(16));
  std::int64_t hashed = 0;
  for (auto _ : state) {
    h4::LoadedBytes loaded;
    loaded.Record(data);
    const h4::Sha1Digest sha1 = h4::Sha1WithoutHeader(data);
    if (sha1 != expected || !loaded.Recorded()) {
      state.SkipWithError("the digest of the opened image is wrong");
      return;
    }
    hashed += static_cast<std::int64_t>(data.size());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(hashed);
  state.counters["bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_OpenHashing8MiB)->Unit(benchmark::kMillisecond);

// Image information: CRC-32, MD5 and SHA-1 of the file and of the image
// without its header.
void BM_ImageIdentity8MiB(benchmark::State& state) {
  const std::vector<std::uint8_t> data = LargeImage();
  std::int64_t hashed = 0;
  for (auto _ : state) {
    const h4::ImageIdentity identity = h4::IdentifyImage(data);
    if (identity.header.prgSize != kImageBytes || identity.file == identity.withoutHeader) {
      state.SkipWithError("the identity does not describe the image");
      return;
    }
    hashed += static_cast<std::int64_t>(2 * data.size());
    benchmark::DoNotOptimize(identity);
  }
  state.SetBytesProcessed(hashed);
  state.counters["digests"] = 6;
}
BENCHMARK(BM_ImageIdentity8MiB)->Unit(benchmark::kMillisecond);

}  // namespace
