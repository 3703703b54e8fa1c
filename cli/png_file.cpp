/*
 * Encodes palette indices as a PNG in memory through libpng's write interface. IndexedPng checks
 * the sizes, prepares palette and row pointers, then has libpng send its output through
 * AppendBytes into a vector. A libpng error jumps back into IndexedPng, which frees the write
 * structures and returns nullopt.
 */
#include "cli/png_file.h"

#include <png.h>

#include <csetjmp>

namespace h4 {

namespace {

// libpng calls this repeatedly, a piece at a time; the pointer it hands back is the vector given
// to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

// Given explicitly because libpng puts its own stdio flush in place of a null one, and the vector
// is no FILE.
void NoFlush(png_structp) {}

}  // namespace

std::optional<std::vector<std::uint8_t>> IndexedPng(int width, int height,
                                                    std::span<const std::uint8_t> pixels,
                                                    std::span<const std::uint32_t> colours) {
  // A palette of 8-bit indices has at most 256 entries. The sides are widened before multiplying
  // so that a large picture does not overflow int. The index values themselves are not compared
  // with the palette's size.
  if (width <= 0 || height <= 0 || colours.empty() || colours.size() > 256 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  // Everything libpng may jump back from is plain C data set up above.
  std::vector<std::uint8_t> bytes;
  std::vector<png_color> palette(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Each cast keeps the low byte: 0xFF8040 gives red 0xFF, green 0x80 and blue 0x40.
    palette[i] = {static_cast<png_byte>(colours[i] >> 16), static_cast<png_byte>(colours[i] >> 8),
                  static_cast<png_byte>(colours[i])};
  }
  // The rows point into the caller's pixels without copying them, so those must stay alive until
  // png_write_image is done.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(pixels.data() + static_cast<std::size_t>(y) * width);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace h4
