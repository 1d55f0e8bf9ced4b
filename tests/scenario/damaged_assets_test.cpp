// The whole game over an asset tree with one picture spoilt: start-up and layout go on with a
// placeholder and one log line, instead of hanging or laying things out off the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/globals.h"
#include "support/test_app.h"
#include "tests/support/binary_run.h"

using mmtest::json;

namespace {

// An asset tree that is the build's own but for one file under images/, which `spoil` makes:
// everything else is a link to the real file.
class SpoiltAssets {
  public:
    template <class Spoil>
    SpoiltAssets(const std::string& file, Spoil spoil) {
        namespace fs = std::filesystem;
        const fs::path real = MATHMEADOW_DEFAULT_ASSETS;
        for (auto& e : fs::recursive_directory_iterator(real)) {
            fs::path rel = fs::relative(e.path(), real);
            if (e.is_directory())
                fs::create_directories(root() / rel);
            else if (rel != file)
                fs::create_symlink(e.path(), root() / rel);
        }
        spoil(root() / file, real / file);
    }
    std::filesystem::path root() const { return dir_.path(); }

  private:
    mmtest::TempDir dir_;
};

}  // namespace

// The background is drawn by the first scene: a FIFO in its place once blocked start-up.
TEST(DamagedAssets, AFifoForAPictureDoesNotStopTheStart) {
    SpoiltAssets assets("images/background.png",
                        [](const std::filesystem::path& p, const std::filesystem::path&) {
                            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
                        });
    mmtest::TempDir data;
    auto r = mmtest::runGame("--headless --control --seed 4 --assets " + assets.root().string() +
                                 " --data-dir " + data.path().string(),
                             "state\nquit\n", "timeout -s KILL 60");
    ASSERT_EQ(r.exitCode, 0) << "start-up blocked";
    ASSERT_EQ(r.lines.size(), 3u);
    auto ready = json::parse(r.lines[0]);
    EXPECT_EQ(ready["scene"], "scene_menu");
    int said = 0;
    for (auto& l : ready["log"])
        said += l.get<std::string>().starts_with("missing picture \"images/background.png\"");
    EXPECT_EQ(said, 1) << ready["log"].dump();
}

// A level tile whose header claims 0xFFFFFFFF pixels across once put every tile of the chooser
// near x = -6e9, with nothing logged.
TEST(DamagedAssets, AnAbsurdPictureSizeIsRefusedAndTheChooserStaysOnScreen) {
    SpoiltAssets assets("images/level-wood3.png",
                        [](const std::filesystem::path& p, const std::filesystem::path& real) {
                            std::string png = mmtest::readFile(real);
                            ASSERT_GT(png.size(), 24u);
                            for (int i = 16; i < 20; ++i) png[size_t(i)] = char(0xff);
                            mmtest::writeFile(p, png);
                        });
    // The chooser's tiles fully on the screen, with the real tree and with the spoilt one.
    auto tilesOnScreen = [](mmtest::TestApp& app) {
        EXPECT_TRUE(
            mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("name", "") == "addition"; }));
        for (int i = 0;
             i < 50 && (app.scene() != "scene_chooseLevel_addition" || app.rt().scenes().transitioning());
             ++i)
            app.wait(100);
        EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
        std::vector<int> on;
        for (auto& t : mmtest::findNodes(app.state()["tree"],
                                         [](const json& n) { return n["fields"].contains("levelNum"); })) {
            const json& b = t["bounds"];
            if (b.size() == 4 && b[0].get<double>() >= mm::screenLeft &&
                b[2].get<double>() <= mm::screenRight && b[1].get<double>() >= mm::screenTop &&
                b[3].get<double>() <= mm::screenBottom)
                on.push_back(t["fields"]["levelNum"].get<int>());
        }
        return on;
    };
    std::vector<int> normal;
    {
        mmtest::TestApp app;
        normal = tilesOnScreen(app);
    }
    ASSERT_FALSE(normal.empty());
    mmtest::TestOptions o;
    o.assetDir = assets.root();
    mmtest::TestApp app(o);
    EXPECT_EQ(tilesOnScreen(app), normal);
    int said = 0;
    for (auto& l : app.logLines()) said += l.starts_with("damaged picture \"images/level-wood3.png\"");
    EXPECT_EQ(said, 1);
}
