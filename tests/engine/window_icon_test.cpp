// The window icon: read from the asset tree when it is there; when it is missing or
// unreadable the window keeps the system's icon and one line names the file.
#include "engine/platform/window_icon.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/png_file.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

struct VideoWindow {
    SDL_Window* window = nullptr;
    VideoWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("icon test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    }
    // The window goes before the subsystem it was created under; it is still null here when either
    // step of the constructor failed.
    ~VideoWindow() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Void because the ASSERT_ macros return from the function they stand in: a failure ends this
// helper, not the test that called it.
void writePng(const fs::path& file) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 200, 0, 255));
    std::string why;
    ASSERT_TRUE(engine::writePng(s, file, why)) << why;
    SDL_FreeSurface(s);
}

TEST(WindowIcon, IsSetFromTheTreeOrNamesTheFileItMissed) {
    VideoWindow video;
    ASSERT_NE(video.window, nullptr) << SDL_GetError();
    struct Case {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to; the folder
        // therefore comes in as a parameter.
        void (*prepare)(const fs::path& root);
        bool set;
    };
    const Case cases[] = {
        {"a picture", [](const fs::path& root) { writePng(root / engine::WINDOW_ICON_FILE); }, true},
        {"no picture", [](const fs::path&) {}, false},
        {"not a picture",
         [](const fs::path& root) {
             fs::create_directories((root / engine::WINDOW_ICON_FILE).parent_path());
             mmtest::writeFile(root / engine::WINDOW_ICON_FILE, "not a png");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the picture written by the first cannot satisfy the later
        // ones.
        mmtest::TempDir root;
        c.prepare(root.path());
        std::vector<std::string> lines;
        const bool set = engine::setWindowIcon(video.window, root.path(),
                                               [&](const std::string& l) { lines.push_back(l); });
        EXPECT_EQ(set, c.set);
        if (c.set) {
            // The message is evaluated only when the check fails, and then there is a line for
            // front() to return.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // ASSERT rather than EXPECT, because lines[0] below needs that one line to exist.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find((root.path() / engine::WINDOW_ICON_FILE).string()), std::string::npos)
                << lines[0];
        }
    }
}

}  // namespace
