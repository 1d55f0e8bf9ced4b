#include "engine/render/png_file.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "engine/display/resources.h"
#include "engine/platform/file_write.h"

namespace engine {

namespace {

// Larger than any picture file of the game by far; a file this big is not one of ours.
constexpr Sint64 MAX_PNG_FILE = 64ll << 20;

// The byte of a pixel in memory that a channel mask of a 32-bit format selects.
int byteOf(Uint32 mask) {
    int shift = 0;
    while (shift < 32 && !(mask >> shift & 1)) shift += 8;
    return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shift / 8 : 3 - shift / 8;
}

// The decoder's layout that puts red, green and blue where `format` keeps them; the fourth
// byte is alpha, or the format's unused byte. 0 when libpng has no such layout.
png_uint_32 pngLayoutOf(Uint32 format) {
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_BYTESPERPIXEL(format) != 4 || !SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a)) return 0;
    const int R = byteOf(r), G = byteOf(g), B = byteOf(b);
    if (R == 0 && G == 1 && B == 2) return PNG_FORMAT_RGBA;
    if (B == 0 && G == 1 && R == 2) return PNG_FORMAT_BGRA;
    if (R == 1 && G == 2 && B == 3) return PNG_FORMAT_ARGB;
    if (B == 1 && G == 2 && R == 3) return PNG_FORMAT_ABGR;
    return 0;
}

std::string messageOf(const png_image& image) {
    return image.message[0] ? std::string(image.message) : std::string("damaged PNG data");
}

}  // namespace

struct PngReader::State {
    std::vector<unsigned char> bytes;
    png_image image{};
};

PngReader::PngReader(const std::filesystem::path& file) {
    std::string why;
    SDL_RWops* rw = openRegularFile(file, why);
    if (!rw) {
        error_ = why.empty() ? "no such file" : why;
        return;
    }
    const Sint64 length = SDL_RWsize(rw);
    if (length < 0 || length > MAX_PNG_FILE) {
        SDL_RWclose(rw);
        error_ = length < 0 ? "cannot tell its length" : "larger than 64 MiB";
        return;
    }
    state_ = new State;
    state_->bytes.resize(size_t(length));
    const bool whole =
        length == 0 || SDL_RWread(rw, state_->bytes.data(), 1, state_->bytes.size()) == state_->bytes.size();
    SDL_RWclose(rw);
    if (!whole) {
        error_ = "cannot read it";
        return;
    }
    if (state_->bytes.size() < 8 || png_sig_cmp(state_->bytes.data(), 0, 8) != 0) {
        error_ = "not a PNG";
        return;
    }
    png_image& image = state_->image;
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, state_->bytes.data(), state_->bytes.size())) {
        error_ = messageOf(image);
        return;
    }
    // A damaged header can claim any size: refused before anything is made for it.
    if (image.width < 1 || image.height < 1 || image.width > png_uint_32(MAX_PICTURE_SIDE) ||
        image.height > png_uint_32(MAX_PICTURE_SIDE)) {
        error_ = "claims " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 ", not 1 to " + std::to_string(MAX_PICTURE_SIDE) + " a side";
        return;
    }
    header_ = {int(image.width), int(image.height), (image.format & PNG_FORMAT_FLAG_ALPHA) != 0};
}

PngReader::~PngReader() {
    if (!state_) return;
    png_image_free(&state_->image);
    delete state_;
}

SDL_Surface* PngReader::decodeInto(std::uint32_t format) {
    if (!ok()) return nullptr;
    if (decoded_) {
        error_ = "decoded once already";
        return nullptr;
    }
    decoded_ = true;
    const png_uint_32 layout = pngLayoutOf(format);
    if (!layout) {
        error_ = std::string("no PNG layout for ") + SDL_GetPixelFormatName(format);
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, header_.w, header_.h, 32, format);
    if (!s) {
        error_ = SDL_GetError();
        return nullptr;
    }
    png_image& image = state_->image;
    image.format = layout;
    // Rows straight into the surface; the background colour only matters to formats that
    // drop alpha, which these never do.
    const int ok = png_image_finish_read(&image, nullptr, s->pixels, png_int_32(s->pitch), nullptr);
    if (!ok) {
        error_ = messageOf(image);
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

SDL_Surface* readPng(const std::filesystem::path& file, std::uint32_t format, std::string& error) {
    PngReader reader(file);
    SDL_Surface* s = reader.decodeInto(format);
    if (!s) error = reader.error();
    return s;
}

bool encodePng(SDL_Surface* surface, std::string& out, std::string& error) {
    if (!surface || surface->w < 1 || surface->h < 1) {
        error = "nothing to encode";
        return false;
    }
    const bool alpha = surface->format->Amask != 0;
    const Uint32 packed = alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
    const int stride = surface->w * (alpha ? 4 : 3);
    std::vector<unsigned char> pixels(size_t(stride) * size_t(surface->h));
    if (SDL_LockSurface(surface) != 0) {
        error = SDL_GetError();
        return false;
    }
    const int rc = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                     surface->pitch, packed, pixels.data(), stride);
    SDL_UnlockSurface(surface);
    if (rc != 0) {
        error = SDL_GetError();
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(surface->w);
    image.height = png_uint_32(surface->h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // One pass into a buffer of the largest size it can take.
    out.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = out.size();
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr)) {
        error = messageOf(image);
        out.clear();
        return false;
    }
    out.resize(size_t(size));
    return true;
}

bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    if (!encodePng(surface, bytes, error)) return false;
    if (std::string why = writeWholeFile(file, bytes); !why.empty()) {
        error = why;
        return false;
    }
    return true;
}

}  // namespace engine
