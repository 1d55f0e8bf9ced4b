#include "engine/display/resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace engine {

namespace {
Resources* gCurrent = nullptr;

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

std::optional<std::filesystem::path> findFontFile(FontKind kind) {
    const char* regular[] = {"/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    const char* bold[] = {"/usr/share/fonts/truetype/andika/Andika-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    if (kind == FontKind::Bold) {
        for (auto* p : bold)
            if (std::filesystem::exists(p)) return std::filesystem::path(p);
    } else {
        for (auto* p : regular)
            if (std::filesystem::exists(p)) return std::filesystem::path(p);
    }
    return std::nullopt;
}

Resources::Resources(std::filesystem::path assetRoot, std::function<void(const std::string&)> log)
    : root_(std::move(assetRoot)), log_(std::move(log)) {}

Resources::~Resources() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttfInit_) TTF_Quit();
    if (gCurrent == this) gCurrent = nullptr;
}

Resources& Resources::current() {
    if (gCurrent) return *gCurrent;
    static Resources fallback(".", [](const std::string& l) { std::cerr << l << "\n"; });
    return fallback;
}

void Resources::setCurrent(Resources* r) { gCurrent = r; }

void Resources::logOnce(const std::string& key, const std::string& line) {
    if (logged_.insert(key).second && log_) log_(line);
}

SDL_RWops* openRegularFile(const std::filesystem::path& path, std::string& why) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) {
        why = SDL_GetError();
        std::fclose(f);
    }
    return rw;
}

SDL_Surface* Resources::decodePicture(const std::string& file) {
    auto path = resolve(file);
    auto refuse = [&](const std::string& what, const std::string& cause) -> SDL_Surface* {
        logOnce(file,
                what + " picture \"" + file + "\" (" + path.string() + cause + "): drawing a placeholder");
        return nullptr;
    };
    auto outOfRange = [](long long w, long long h) {
        return w < 1 || h < 1 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE;
    };
    auto sizeText = [](long long w, long long h) {
        return std::to_string(w) + "x" + std::to_string(h) + ", not 1 to " +
               std::to_string(MAX_PICTURE_SIDE) + " a side";
    };
    std::string why;
    SDL_RWops* rw = openRegularFile(path, why);
    if (!rw) {
        if (why.empty()) return refuse("missing", "");
        return refuse("missing", why == "not a regular file" ? " is " + why : ": " + why);
    }
    unsigned char head[24] = {};
    if (SDL_RWread(rw, head, 1, sizeof head) != sizeof head ||
        std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        SDL_RWclose(rw);
        return refuse("unreadable", " is not a PNG");
    }
    // A damaged header can claim any size: refused before the decoder allocates for it.
    if (long long w = be32(head + 16), h = be32(head + 20); outOfRange(w, h)) {
        SDL_RWclose(rw);
        return refuse("damaged", " claims " + sizeText(w, h));
    }
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, "PNG");
    if (!s) return refuse("unreadable", std::string(": ") + IMG_GetError());
    if (outOfRange(s->w, s->h)) {
        std::string size = sizeText(s->w, s->h);
        SDL_FreeSurface(s);
        return refuse("damaged", " is " + size);
    }
    return s;
}

std::optional<Size> Resources::imageSize(const std::string& file) {
    if (auto it = images_.find(file); it != images_.end()) return it->second;
    std::optional<Size> result;
    // Measured on the decoded picture: a header alone may lie about it.
    if (SDL_Surface* s = decodePicture(file)) {
        result = Size{double(s->w), double(s->h)};
        SDL_FreeSurface(s);
    }
    images_[file] = result;
    return result;
}

TTF_Font* Resources::font(FontKind kind, int px) {
    px = std::max(px, 1);
    auto key = std::make_tuple(int(kind), px);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!ttfInit_) {
        if (TTF_Init() != 0) {
            logOnce("ttf", std::string("text drawing unavailable: ") + TTF_GetError());
            fonts_[key] = nullptr;
            return nullptr;
        }
        ttfInit_ = true;
    }
    TTF_Font* f = nullptr;
    if (auto path = findFontFile(kind)) {
        f = TTF_OpenFont(path->c_str(), px);
        if (!f) logOnce("font" + path->string(), "cannot open font " + path->string() + ": " + TTF_GetError());
    } else {
        logOnce("nofont", "no font found (install fonts-sil-andika or fonts-dejavu-core): texts are boxes");
    }
    fonts_[key] = f;
    return f;
}

Size Resources::textSize(const std::string& text, FontKind kind, double size) {
    TTF_Font* f = font(kind, static_cast<int>(std::lround(size)));
    if (!f) return {0.55 * size * double(text.size()), size * 1.2};
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) {
        w = 0;
        h = TTF_FontHeight(f);
    }
    return {double(w), double(h)};
}

}  // namespace engine
