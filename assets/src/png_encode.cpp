/*
 * Turns a cairo ARGB32 image surface into the bytes of a PNG held in memory. The pixels are
 * scanned for transparency, copied into a tightly packed buffer of plain RGB or RGBA, and encoded
 * by libpng twice with different row filters, after which one of the two results is returned. Both
 * passes read the same buffer, and libpng delivers its output piecemeal through a callback that
 * appends to a vector.
 */
#include "png_encode.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but with a null here libpng would install its own flush, which
// takes the io pointer for a FILE.
void noFlush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encodePng(cairo_surface_t* surface) {
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        // Rows lie stride bytes apart, which may exceed width * 4. Reading whole 32-bit words
        // keeps alpha in the top byte on either byte order.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    const int channels = opaque ? 3 : 4;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        std::uint8_t* out = pixels.data() + static_cast<size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Colours are stored multiplied by alpha, so divide it out, with a / 2 added for
            // rounding: r = 64 at a = 128 gives 16384 / 128 = 128. Alpha 0 would divide by zero,
            // and 255 changes nothing.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            // A colour larger than its alpha would overflow the byte: 101 at alpha 100 comes to
            // 258 and is held at 255.
            out[0] = static_cast<std::uint8_t>(r > 255 ? 255 : r);
            out[1] = static_cast<std::uint8_t>(g > 255 ? 255 : g);
            out[2] = static_cast<std::uint8_t>(b > 255 ? 255 : b);
            if (!opaque) out[3] = static_cast<std::uint8_t>(a);
            out += channels;
        }
    }

    // The game's pictures are flat colours and smooth edges: unfiltered rows compress to long
    // runs, which inflate two to three times faster than what the adaptive filters leave
    // (and often into fewer bytes). The adaptive choice is kept only where it is far smaller.
    auto encodeWith = [&](int filters) {
        std::vector<std::uint8_t> bytes;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info) throw std::runtime_error("libpng: out of memory");
        // libpng reports errors by jumping back here, where its structs are freed before the
        // exception leaves.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            throw std::runtime_error("libpng: encoding failed");
        }
        png_set_write_fn(png, &bytes, appendBytes, noFlush);
        png_set_compression_level(png, 9);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
        png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, pixels.data() + static_cast<size_t>(y) * width * channels);
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return bytes;
    };
    std::vector<std::uint8_t> bytes = encodeWith(PNG_FILTER_NONE);
    std::vector<std::uint8_t> adaptive = encodeWith(PNG_ALL_FILTERS);
    // Adaptive must be under four fifths of the plain size: against 1000 bytes, 799 wins and 800
    // does not.
    if (adaptive.size() * 5 < bytes.size() * 4) bytes = std::move(adaptive);
    return bytes;
}

}  // namespace assetgen
