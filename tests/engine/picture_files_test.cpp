// Picture files that are not what they should be: special files are refused at once instead
// of blocking start-up, and a damaged file or an absurd size is refused with a placeholder. A
// picture is taken only whole, every chunk matching its checksum, so that the size in its
// header is the size it decodes to.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/resources.h"
#include "engine/render/png_file.h"
#include "tests/support/fixtures.h"

namespace {

// A PNG of w x h written by the game's encoder; empty when it could not be made.
std::string pngOf(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    SDL_FillRect(s, nullptr, 0xff336699);
    mmtest::TempDir tmp;
    auto p = tmp.path() / "p.png";
    std::string why;
    const bool ok = engine::writePng(s, p, why);
    SDL_FreeSurface(s);
    return ok ? mmtest::readFile(p) : std::string();
}

// The same PNG with its header's width replaced (the checksum left as it was).
std::string withHeaderWidth(std::string png, uint32_t w) {
    for (int i = 0; i < 4; ++i) png[16 + i] = char((w >> (24 - 8 * i)) & 0xff);
    return png;
}

// The same PNG with one byte of its picture data changed (the checksum left as it was).
std::string withDataByteFlipped(std::string png) {
    auto at = png.find("IDAT");
    if (at != std::string::npos && at + 6 < png.size()) png[at + 6] = char(png[at + 6] ^ 0x5a);
    return png;
}

struct Measured {
    std::optional<engine::Size> size;
    std::vector<std::string> log;
};

Measured measureHere(const std::filesystem::path& root, const std::string& file) {
    Measured m;
    engine::Resources res(root, [&m](const std::string& l) { m.log.push_back(l); });
    m.size = res.imageSize(file);
    return m;
}

// Measures images/x.png under `root`. A FIFO there would block an unguarded reader forever, so
// it is measured aside; if that has not answered in time a writer is opened and closed to let
// it go, and the test fails instead of hanging. (Only the FIFO: SDL keeps an error text per
// thread that a short-lived thread would leak.)
Measured measure(const std::filesystem::path& root, bool mayBlock, const std::string& file = "images/x.png") {
    if (!mayBlock) return measureHere(root, file);
    auto result = std::async(std::launch::async, [root, file] { return measureHere(root, file); });
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        int fd = ::open((root / file).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        ADD_FAILURE() << file << ": measuring it blocked";
    }
    return result.get();
}

TEST(PictureFiles, OnlyRegularWholePngsOfASaneSizeAreTaken) {
    const std::string good = pngOf(30, 20);
    ASSERT_FALSE(good.empty());
    const std::string wide = pngOf(engine::MAX_PICTURE_SIDE + 1, 1);
    ASSERT_FALSE(wide.empty());
    enum class Make { File, Fifo, Dir, LinkToDevice, Nothing };
    struct Case {
        const char* what;
        Make make;
        std::string bytes;
        std::optional<engine::Size> size;
        std::string logStart;  // the one line expected, up to the cause
    } cases[] = {
        {"a good picture", Make::File, good, engine::Size{30, 20}, ""},
        {"the largest allowed", Make::File, pngOf(engine::MAX_PICTURE_SIDE, 1),
         engine::Size{double(engine::MAX_PICTURE_SIDE), 1}, ""},
        {"no file", Make::Nothing, "", std::nullopt, "missing picture \"images/x.png\""},
        {"a FIFO", Make::Fifo, "", std::nullopt, "missing picture \"images/x.png\""},
        {"a directory", Make::Dir, "", std::nullopt, "missing picture \"images/x.png\""},
        {"a link to a device", Make::LinkToDevice, "", std::nullopt, "missing picture \"images/x.png\""},
        {"a header claiming 0xFFFFFFFF wide", Make::File, withHeaderWidth(good, 0xFFFFFFFFu), std::nullopt,
         "damaged picture \"images/x.png\""},
        {"a header claiming 0 wide", Make::File, withHeaderWidth(good, 0), std::nullopt,
         "damaged picture \"images/x.png\""},
        {"a header whose width disagrees with its checksum", Make::File, withHeaderWidth(good, 31),
         std::nullopt, "unreadable picture \"images/x.png\""},
        {"wider than the limit", Make::File, wide, std::nullopt, "damaged picture \"images/x.png\""},
        {"cut short after the header", Make::File, good.substr(0, 40), std::nullopt,
         "unreadable picture \"images/x.png\""},
        {"without its end mark", Make::File, good.substr(0, good.size() - 12), std::nullopt,
         "unreadable picture \"images/x.png\""},
        {"a damaged data chunk", Make::File, withDataByteFlipped(good), std::nullopt,
         "unreadable picture \"images/x.png\""},
        {"not a PNG", Make::File, "GIF89a and so on, long enough to pass", std::nullopt,
         "unreadable picture \"images/x.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mmtest::TempDir root;
        auto dir = root.path() / "images";
        std::filesystem::create_directories(dir);
        auto p = dir / "x.png";
        switch (c.make) {
            case Make::File:
                mmtest::writeFile(p, c.bytes);
                break;
            case Make::Fifo:
                ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
                break;
            case Make::Dir:
                std::filesystem::create_directory(p);
                break;
            case Make::LinkToDevice:
                std::filesystem::create_symlink("/dev/zero", p);
                break;
            case Make::Nothing:
                break;
        }
        Measured m = measure(root.path(), c.make == Make::Fifo);
        ASSERT_EQ(m.size.has_value(), c.size.has_value());
        if (c.size) {
            EXPECT_EQ(m.size->w, c.size->w);
            EXPECT_EQ(m.size->h, c.size->h);
            EXPECT_TRUE(m.log.empty()) << m.log.front();
        } else {
            ASSERT_EQ(m.log.size(), 1u);
            EXPECT_EQ(m.log[0].rfind(c.logStart, 0), 0u) << m.log[0];
            EXPECT_NE(m.log[0].find(": drawing a placeholder"), std::string::npos) << m.log[0];
        }
    }
}

}  // namespace
