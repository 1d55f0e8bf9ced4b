// Draws the display tree with SDL's renderer: one textured quad per picture or text,
// in content units mapped to pixels by the letterbox transform.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/resources.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct Letterbox {
    double scale = 1, offsetX = 0, offsetY = 0;
    static Letterbox fit(int pixelW, int pixelH, double contentW, double contentH);
};

struct DrawItem {
    enum class What { Image, Text, Rect, Placeholder } what = What::Rect;
    const DisplayObject* obj = nullptr;
    Point corners[4];  // content units: top-left, top-right, bottom-right, bottom-left
    Color color;       // tint and alpha
};

// Flattens the visible tree into quads, back to front.
void buildDrawList(const Group& stage, std::vector<DrawItem>& out);

class Renderer {
public:
    Renderer(SDL_Renderer* r, Resources& res);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setLetterbox(Letterbox lb) { lb_ = lb; }
    const Letterbox& letterbox() const { return lb_; }
    // Clears to black and draws the stage (not presented).
    void draw(const Group& stage);
    size_t textureCount() const { return images_.size() + texts_.size(); }

private:
    SDL_Texture* imageTexture(const std::string& file);
    SDL_Texture* textTexture(const Text& t, int px);
    void quad(const DrawItem& it, SDL_Texture* tex, Color c, double dx = 0, double dy = 0);
    SDL_Renderer* r_;
    Resources& res_;
    Letterbox lb_;
    std::map<std::string, SDL_Texture*> images_;
    // A text's texture per string, font and pixel size, with the last frame that drew it:
    // texts that changed, or sizes of a window size left behind, are let go of.
    struct TextTexture {
        SDL_Texture* tex = nullptr;
        std::uint64_t lastDrawn = 0;
    };
    std::map<std::tuple<std::string, int, int>, TextTexture> texts_;
    std::uint64_t frame_ = 0;
    void dropUndrawnTexts();
    std::vector<DrawItem> list_;
    std::set<SDL_Texture*> opaque_;
};

}  // namespace engine
