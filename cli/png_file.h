#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace h4 {

// An indexed picture as a PNG file's bytes (8 bits a pixel, the palette
// `colours`, 0xRRGGBB each), made by libpng. `pixels` holds width * height
// indices into `colours`. nullopt when libpng refused it.
std::optional<std::vector<std::uint8_t>> IndexedPng(int width, int height,
                                                    std::span<const std::uint8_t> pixels,
                                                    std::span<const std::uint32_t> colours);

}  // namespace h4
