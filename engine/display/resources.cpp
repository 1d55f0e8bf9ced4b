#include "engine/display/resources.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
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

std::optional<Size> Resources::imageSize(const std::string& file) {
    if (auto it = images_.find(file); it != images_.end()) return it->second;
    std::optional<Size> result;
    auto path = resolve(file);
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    if (!in) {
        logOnce(file, "missing picture \"" + file + "\" (" + path.string() + "): drawing a placeholder");
    } else if (!in.read(reinterpret_cast<char*>(head), 24) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
               std::memcmp(head + 12, "IHDR", 4) != 0) {
        logOnce(file, "unreadable picture \"" + file + "\" (" + path.string() + " is not a PNG): drawing a placeholder");
    } else {
        result = Size{double(be32(head + 16)), double(be32(head + 20))};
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
