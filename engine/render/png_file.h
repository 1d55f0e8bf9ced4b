// Reading and writing PNG files, straight into and out of the 32-bit pixel layouts the
// renderer keeps pictures in, so that no picture passes through a temporary surface.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

struct SDL_Surface;

namespace engine {

// What a PNG file says of itself, read from its header alone.
struct PngHeader {
    int w = 0, h = 0;
    bool alpha = false;  // an alpha channel or a transparent colour
};

// An open PNG file whose header has been read and checked; its pixels are decoded at most
// once, by decodeInto. Only a regular file is read (a FIFO would block for ever), and a
// side past MAX_PICTURE_SIDE is refused before anything is made for it.
class PngReader {
  public:
    explicit PngReader(const std::filesystem::path& file);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // False, with error() set, when the file is missing, not a regular file, not a PNG, or
    // claims a size no picture of the game has.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const PngHeader& header() const { return header_; }

    // Decodes into a new surface of `format`, any 32-bit SDL layout of four 8-bit bytes
    // (a layout without alpha gets 255 in its unused byte). Nullptr with error() set when
    // the data is damaged or cut short, or when out of memory.
    SDL_Surface* decodeInto(std::uint32_t format);

  private:
    struct State;
    State* state_ = nullptr;
    PngHeader header_;
    std::string error_;
    bool decoded_ = false;
};

// The whole file decoded in `format` (see decodeInto); nullptr with `error` set.
SDL_Surface* readPng(const std::filesystem::path& file, std::uint32_t format, std::string& error);

// The surface as a PNG: RGB when its format has no alpha channel, RGBA when it has one.
// False with `error` set when it cannot be encoded.
bool encodePng(SDL_Surface* surface, std::string& out, std::string& error);
// encodePng, then the bytes written to `file` whole (see writeWholeFile).
bool writePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);

}  // namespace engine
