#include "engine/display/resources.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>
#include <vector>

#include "engine/platform/log.h"

namespace engine {

namespace {
Resources* gCurrent = nullptr;
std::filesystem::path gRegularFace, gBoldFace;

// PNG stores its integers with the highest byte first: bytes 0, 0, 1, 0 give 256. Each byte is
// widened before the shift so that a high first byte cannot overflow a signed int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

void setFontFiles(std::filesystem::path regular, std::filesystem::path bold) {
    gRegularFace = std::move(regular);
    gBoldFace = std::move(bold);
}

std::optional<std::filesystem::path> findFontFile(FontKind kind) {
    const std::filesystem::path& face = kind == FontKind::Bold ? gBoldFace : gRegularFace;
    std::error_code ec;
    if (!face.empty() && std::filesystem::is_regular_file(face, ec)) return face;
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
    // Fonts must be closed before TTF_Quit(). Entries for fonts that failed to open hold nullptr
    // and are skipped.
    for (auto& [key, f] : fonts_)
        if (f.font) TTF_CloseFont(f.font);
    if (ttfInit_) TTF_Quit();
    if (gCurrent == this) gCurrent = nullptr;
}

Resources& Resources::current() {
    if (gCurrent) return *gCurrent;
    // Pictures looked up in the wrong place only measure as missing: say once where they
    // are looked for, so that a blank picture is not a riddle.
    static Resources& fallback = []() -> Resources& {
        // This instance is never stored in gCurrent, so a runtime that calls setCurrent() later
        // takes over at once.
        static Resources r(".", [](const std::string& l) { std::cerr << l << "\n"; });
        std::error_code ec;
        auto here = std::filesystem::current_path(ec);
        r.logOnce("no runtime", "no runtime: pictures and texts are measured from the current directory " +
                                    engine::quoted(ec ? std::string(".") : here.string()));
        return r;
    }();
    return fallback;
}

void Resources::setCurrent(Resources* r) { gCurrent = r; }

void Resources::logOnce(const std::string& key, const std::string& line) {
    // insert() reports true only for a new key. The key is recorded even when there is no log
    // function.
    if (logged_.insert(key).second && log_) log_(line);
}

SDL_RWops* openRegularFile(const std::filesystem::path& path, std::string& why) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // An empty reason is how the caller tells a file that is not there from one that cannot be
        // opened.
        why = errno == ENOENT ? "" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so the file examined is the very
    // one that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and closes it; on failure it still has to be closed
    // by hand.
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // SDL_TRUE makes closing the SDL_RWops close the FILE too. If none is made, ownership stays
    // here, hence the fclose() below.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) {
        why = SDL_GetError();
        std::fclose(f);
    }
    return rw;
}

namespace {

// PNG's chunk checksum (the CRC-32 of ISO 3309), over a chunk's type and data.
uint32_t crc32Of(const unsigned char* p, size_t n) {
    // Built once, on the first call: entry i is the effect of eight single-bit steps on byte i, so
    // the loop below handles a whole byte per lookup. Bits are taken lowest first, which is why
    // the shifts go right.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Larger than any picture of the game by far; a file this big is not one of ours.
constexpr long long MAX_PICTURE_FILE = 64ll << 20;

}  // namespace

std::optional<Size> Resources::checkPicture(const std::string& file) {
    auto path = resolve(file);
    // The log key is the file name, so a picture is reported once whatever the cause. The cause is
    // joined straight onto the path and therefore brings its own leading space or colon.
    auto refuse = [&](const std::string& what, const std::string& cause) -> std::optional<Size> {
        logOnce(file,
                what + " picture \"" + file + "\" (" + path.string() + cause + "): drawing a placeholder");
        return std::nullopt;
    };
    std::string why;
    SDL_RWops* rw = openRegularFile(path, why);
    if (!rw) {
        if (why.empty()) return refuse("missing", "");
        return refuse("missing", why == "not a regular file" ? " is " + why : ": " + why);
    }
    const Sint64 length = SDL_RWsize(rw);
    // Tested before the buffer is allocated, as the length decides how much memory is taken. A
    // negative length means SDL could not tell it.
    if (length < 0 || length > MAX_PICTURE_FILE) {
        SDL_RWclose(rw);
        return refuse("unreadable", length < 0 ? ": cannot tell its length" : " is larger than 64 MiB");
    }
    std::vector<unsigned char> png(static_cast<size_t>(length));
    // An empty file counts as read here and is refused just below as not a PNG.
    const bool whole = png.empty() || SDL_RWread(rw, png.data(), 1, png.size()) == png.size();
    SDL_RWclose(rw);
    if (!whole) return refuse("unreadable", ": cannot read it");
    const size_t n = png.size();
    // 33 bytes are the signature (8) plus a complete IHDR chunk: length 4, type 4, data 13,
    // checksum 4. With that many present, the fixed offsets read here and for the width and height
    // are in range.
    if (n < 33 || std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8) != 0 || be32(&png[8]) != 13 ||
        std::memcmp(&png[12], "IHDR", 4) != 0)
        return refuse("unreadable", " is not a PNG");
    // A damaged header can claim any size: refused before anything is made for it.
    const long long w = be32(&png[16]), h = be32(&png[20]);
    // Held as long long, a claimed side above the range of int stays positive and fails the upper
    // limit.
    if (w < 1 || h < 1 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE)
        return refuse("damaged", " claims " + std::to_string(w) + "x" + std::to_string(h) + ", not 1 to " +
                                     std::to_string(MAX_PICTURE_SIDE) + " a side");
    // Every chunk whole and matching its checksum, up to the end mark: the header's size is
    // then the size the decoder gives, without decoding the picture twice (here and to draw).
    bool data = false;
    // `at` is the start of a chunk, which takes 12 bytes besides its data. From 8, the 13-byte
    // IHDR moves it to 33. It never passes n, so n - at cannot wrap around.
    for (size_t at = 8;;) {
        if (n - at < 12) return refuse("unreadable", " is cut short");
        const size_t len = be32(&png[at]);
        // The length comes from the file, so it is compared with what is left instead of being
        // added to `at`, where a huge value could overflow.
        if (len > n - at - 12) return refuse("unreadable", " is cut short");
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The checksum covers the 4 type bytes and the data but not the length field; its stored
        // value follows the data.
        if (crc32Of(&png[at + 4], len + 4) != be32(&png[at + 8 + len]))
            return refuse("unreadable", ": its " + type + " chunk does not match its checksum");
        data = data || type == "IDAT";
        at += 12 + len;
        if (type == "IEND") break;
    }
    if (!data) return refuse("unreadable", " holds no picture data");
    return Size{double(w), double(h)};
}

std::optional<Size> Resources::imageSize(const std::string& file) {
    if (auto it = images_.find(file); it != images_.end()) return it->second;
    // A refusal is cached like a size, so a bad file is not read again.
    return images_[file] = checkPicture(file);
}

TTF_Font* Resources::font(FontKind kind, int px) {
    return open(kind, px, nullptr);
}

TTF_Font* Resources::open(FontKind kind, int px, const FaceFile* face) {
    px = std::max(px, 1);
    auto key =
        std::make_tuple(int(kind), px, face ? face->path.string() : std::string(), face ? face->index : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        it->second.used = ++fontUses_;
        return it->second.font;
    }
    if (!ttfInit_) {
        if (TTF_Init() != 0) {
            logOnce("ttf", std::string("text drawing unavailable: ") + TTF_GetError());
            fonts_[key] = {nullptr, ++fontUses_};
            return nullptr;
        }
        ttfInit_ = true;
    }
    TTF_Font* f = nullptr;
    if (face) {
        f = TTF_OpenFontIndex(face->path.c_str(), px, face->index);
        if (!f)
            logOnce("font" + face->path.string(),
                    "cannot open font " + face->path.string() + ": " + TTF_GetError());
    } else if (auto path = findFontFile(kind)) {
        f = TTF_OpenFont(path->c_str(), px);
        if (!f) logOnce("font" + path->string(), "cannot open font " + path->string() + ": " + TTF_GetError());
    } else {
        logOnce("nofont", "no font found (install fonts-sil-andika or fonts-dejavu-core): texts are boxes");
    }
    if (fonts_.size() >= MAX_OPEN_FONTS) {
        auto oldest = std::min_element(fonts_.begin(), fonts_.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        if (oldest->second.font) TTF_CloseFont(oldest->second.font);
        fonts_.erase(oldest);
    }
    fonts_[key] = {f, ++fontUses_};
    return f;
}

const Resources::Substitute& Resources::substituteFor(const std::string& text, FontKind kind) {
    auto key = std::make_pair(int(kind), text);
    if (auto it = substitutes_.find(key); it != substitutes_.end()) return it->second;
    Substitute s;
    const std::u32string letters = lettersOf(text);
    // Which letters a face has does not depend on its size: any size it is open at will do.
    TTF_Font* own = font(kind, 32);
    s.own = own != nullptr;
    for (size_t i = 0; s.own && i < letters.size(); ++i)
        s.own = TTF_GlyphIsProvided32(own, Uint32(letters[i])) != 0;
    if (!s.own) s.face = systemFaceFor(letters, kind == FontKind::Bold);
    return substitutes_[key] = s;
}

TTF_Font* Resources::fontFor(const std::string& text, FontKind kind, bool anyScript, int px) {
    if (!anyScript) return font(kind, px);
    const Substitute& s = substituteFor(text, kind);
    if (s.own) return font(kind, px);
    return s.face ? open(kind, px, &*s.face) : nullptr;
}

bool Resources::canDraw(const std::string& text, FontKind kind) {
    const Substitute& s = substituteFor(text, kind);
    return s.own || (s.face && open(kind, 32, &*s.face));
}

Size Resources::textSize(const std::string& text, FontKind kind, double size, bool anyScript) {
    const int px = static_cast<int>(std::lround(size));
    TTF_Font* f = fontFor(text, kind, anyScript, px);
    // No face has its letters: nothing is drawn, and it takes no room.
    if (!f && anyScript) return {0, 0};
    if (!f) return {0.55 * size * double(text.size()), size * 1.2};
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) {
        w = 0;
        h = TTF_FontHeight(f);
    }
    return {double(w), double(h)};
}

}  // namespace engine
