// Where the game looks for its pictures and sounds: the option first, then a tree beside
// the binary, then the installed tree relative to the binary, then the build's own.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/app.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(AssetDir, OptionThenBesideTheBinaryThenInstalledThenTheBuildsTree) {
    struct Case {
        const char* name;
        bool option, beside, installed;
        const char* want;  // "option", "beside", "installed" or "build"
    };
    const Case cases[] = {
        {"the option wins over everything", true, true, true, "option"},
        {"a tree beside the binary", false, true, true, "beside"},
        {"an installed tree", false, false, true, "installed"},
        {"nothing near the binary: the build's tree", false, false, false, "build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mmtest::TempDir root;
        const fs::path exeDir = root.path() / "prefix" / "bin";
        const fs::path installed = (exeDir / MATHMEADOW_INSTALLED_ASSETS).lexically_normal();
        fs::create_directories(exeDir);
        if (c.beside) fs::create_directories(exeDir / "assets" / "images");
        if (c.installed) fs::create_directories(installed / "images");
        mm::AppOptions o;
        if (c.option) o.assetDir = root.path() / "given";
        const fs::path got = mm::findAssetDir(o, exeDir);
        const std::string want = c.want;
        const fs::path expected = want == "option"      ? root.path() / "given"
                                  : want == "beside"    ? exeDir / "assets"
                                  : want == "installed" ? installed
                                                        : fs::path(MATHMEADOW_DEFAULT_ASSETS);
        EXPECT_EQ(got, expected);
    }
    // The installed tree is the one the install rules put it in.
    EXPECT_EQ(fs::path(MATHMEADOW_INSTALLED_ASSETS), fs::path("../share/mathmeadow"));
}

}  // namespace
