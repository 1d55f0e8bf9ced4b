// Measuring pictures and texts. The runtime installs the real one; without a runtime a
// default one answers from the current directory so that pure tests can build objects,
// and says so once on standard error.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "engine/display/display.h"
#include "engine/display/system_faces.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_RWops;
struct SDL_Surface;

namespace engine {

struct Size {
    double w = 0, h = 0;
};

// No picture of the game comes near this on a side; a bigger one is taken as damaged.
constexpr int MAX_PICTURE_SIDE = 8192;

// Opens a file for reading only when it is a regular file: a FIFO or a device would block
// or never end. nullptr when it cannot be opened, with `why` set (empty when it is not there).
SDL_RWops* openRegularFile(const std::filesystem::path& path, std::string& why);

class Resources {
public:
    Resources(std::filesystem::path assetRoot, std::function<void(const std::string&)> log);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Natural size of a picture (cached); nullopt (and one log line per file) when it is
    // missing, not a regular file, not a whole PNG (a chunk cut short or not matching its
    // checksum), or larger than MAX_PICTURE_SIDE. The picture is not decoded here: the
    // renderer decodes it once, at the size it is drawn.
    std::optional<Size> imageSize(const std::string& file);
    // With `anyScript`, measured in the face that draws it (fontFor).
    Size textSize(const std::string& text, FontKind font, double size, bool anyScript = false);
    std::filesystem::path resolve(const std::string& file) const { return root_ / file; }
    const std::filesystem::path& root() const { return root_; }
    // An open font at a pixel size, or nullptr when no font file is found. The pointer is
    // for use at once: past MAX_OPEN_FONTS sizes, the one used longest ago is closed (a
    // window resized through many sizes would otherwise keep a font open at each).
    TTF_Font* font(FontKind kind, int px);
    // The face that draws `text`: the game's own of `kind`; with `anyScript`, when that lacks
    // a letter of it, a face of the system that has them all, or nullptr when none has.
    // For use at once, as font()'s.
    TTF_Font* fontFor(const std::string& text, FontKind kind, bool anyScript, int px);
    // Whether fontFor draws every letter of `text`.
    bool canDraw(const std::string& text, FontKind kind);
    static constexpr size_t MAX_OPEN_FONTS = 24;
    size_t openFontCount() const { return fonts_.size(); }
    void logOnce(const std::string& key, const std::string& line);

    static Resources& current();
    static void setCurrent(Resources* r);

private:
    std::optional<Size> checkPicture(const std::string& file);
    std::filesystem::path root_;
    std::function<void(const std::string&)> log_;
    std::map<std::string, std::optional<Size>> images_;
    struct OpenFont {
        TTF_Font* font = nullptr;
        std::uint64_t used = 0;
    };
    // Whether the game's face draws a text of any script, or which of the system's does.
    struct Substitute {
        bool own = true;
        std::optional<FaceFile> face;
    };
    const Substitute& substituteFor(const std::string& text, FontKind kind);
    TTF_Font* open(FontKind kind, int px, const FaceFile* face);
    // By kind, pixel size and, for a face of the system, its file and index.
    std::map<std::tuple<int, int, std::string, long>, OpenFont> fonts_;
    std::map<std::pair<int, std::string>, Substitute> substitutes_;
    std::uint64_t fontUses_ = 0;
    std::set<std::string> logged_;
    bool ttfInit_ = false;
};

// Where the game's fonts live: the rounded child-friendly face first, then fallbacks.
std::optional<std::filesystem::path> findFontFile(FontKind kind);
// Faces to use before those (a script the rounded face lacks), for the fonts opened from
// now on; empty paths go back to the usual ones.
void setFontFiles(std::filesystem::path regular, std::filesystem::path bold);

}  // namespace engine
