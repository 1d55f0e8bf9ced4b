// The control mode against what a careless or hostile caller sends: screenshots that cannot
// be written whole, special files as targets, huge and over-long command lines.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/test_app.h"
#include "tests/support/binary_run.h"

using mmtest::json;

namespace {

// What a directory holds besides `keep`: a failed write must leave nothing behind.
std::vector<std::string> othersIn(const std::filesystem::path& dir, const std::string& keep = "") {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    return out;
}

// A file-size limit for this process, as a nearly full disk gives: writes past it fail.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of ending the process
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(ControlScreenshot, IsWrittenWholeOrNotAtAll) {
    mmtest::TestApp app;
    mmtest::TempDir dir;
    auto png = dir.path() / "shot.png";

    auto ok = app.cmd("screenshot " + png.string());
    ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
    const std::string whole = mmtest::readFile(png);
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_EQ(whole.substr(1, 3), "PNG");
    EXPECT_TRUE(othersIn(dir.path(), "shot.png").empty());

    // A disk that fills up half way: refused, and the earlier picture is still there, whole.
    {
        FileSizeLimit nearlyFull(whole.size() / 2);
        auto full = app.cmd("screenshot " + png.string());
        EXPECT_FALSE(full["ok"].get<bool>());
        EXPECT_NE(full.value("error", "").find("too large"), std::string::npos) << full.dump();
    }
    EXPECT_EQ(mmtest::readFile(png), whole);
    EXPECT_TRUE(othersIn(dir.path(), "shot.png").empty());
    {
        FileSizeLimit nearlyFull(whole.size() / 2);
        auto fresh = app.cmd("screenshot " + (dir.path() / "new.png").string());
        EXPECT_FALSE(fresh["ok"].get<bool>()) << fresh.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.png")) << "no partial file under the name";
    EXPECT_TRUE(othersIn(dir.path(), "shot.png").empty());

    // Places that are not a regular file, or not there at all.
    struct stat before {};
    ASSERT_EQ(::stat("/dev/full", &before), 0);
    for (std::string target :
         {std::string("/dev/full"), dir.path().string(), (dir.path() / "no/such/dir.png").string()}) {
        auto bad = app.cmd("screenshot " + target);
        EXPECT_FALSE(bad["ok"].get<bool>()) << target;
        EXPECT_FALSE(bad.value("error", "").empty()) << target;
    }
    struct stat after {};
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device is left as it was";
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(othersIn(dir.path(), "shot.png").empty());
}

// A FIFO would block a plain writer until someone reads it: through the real binary, under a
// time limit, so that a hang shows as a failure.
TEST(ControlScreenshot, AFifoIsRefusedAtOnceAndLeftInPlace) {
    mmtest::TempDir dir;
    auto fifo = dir.path() / "shot.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    auto r = mmtest::runGame("--headless --control --seed 3 --data-dir " + (dir.path() / "data").string(),
                             "screenshot " + fifo.string() + "\nstate\nquit\n", "timeout -s KILL 60");
    ASSERT_EQ(r.exitCode, 0) << "the game blocked";
    ASSERT_EQ(r.lines.size(), 4u);
    auto shot = json::parse(r.lines[1]);
    EXPECT_FALSE(shot["ok"].get<bool>());
    EXPECT_NE(shot.value("error", "").find("not a regular file"), std::string::npos) << shot.dump();
    EXPECT_TRUE(json::parse(r.lines[2])["ok"].get<bool>()) << "the game goes on";
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ControlCommands, AnUnknownCommandIsEchoedOnlyInPart) {
    mmtest::TestApp app;
    auto shortOne = app.cmd("frobnicate 1 2");
    EXPECT_EQ(shortOne.value("error", ""), "unknown command \"frobnicate\"");
    const std::string huge(16 << 20, 'z');
    auto answer = app.cmd(huge);
    EXPECT_FALSE(answer["ok"].get<bool>());
    const std::string error = answer.value("error", "");
    EXPECT_LT(answer.dump().size(), 4096u);
    EXPECT_NE(error.find(std::string(80, 'z')), std::string::npos) << error;
    EXPECT_EQ(error.find(std::string(81, 'z')), std::string::npos) << error;
}

// A scene name or a screenshot path of a megabyte: refused, and only its start echoed.
TEST(ControlCommands, RefusedNamesAndPathsAreEchoedOnlyInPart) {
    mmtest::TestApp app;
    const std::string huge(1 << 20, 'y');
    for (const std::string& line : {"goto " + huge, "screenshot /" + huge + ".png"}) {
        auto answer = app.cmd(line);
        EXPECT_FALSE(answer["ok"].get<bool>());
        const std::string error = answer.value("error", "");
        EXPECT_LT(error.size(), 1024u) << line.substr(0, 12) << ": " << error.substr(0, 200);
        EXPECT_NE(error.find(std::string(70, 'y')), std::string::npos) << error.substr(0, 200);
        EXPECT_EQ(error.find(std::string(81, 'y')), std::string::npos) << line.substr(0, 12);
    }
}

// Every command refuses words after the ones it takes, and the refusal changes nothing: the
// game runs on and `quit now` does not end it.
TEST(ControlCommands, TrailingWordsAreRefusedByEveryCommand) {
    mmtest::TempDir data;
    const char* extra[] = {"quit now",  "state extra",       "records all",      "wait 10 20",
                           "tap 1 2 3", "touch began 1 2 3", "drag 1 2 3 4 5 6", "key back up now"};
    std::string input;
    for (auto* c : extra) input += std::string(c) + "\n";
    input += "state\nquit\n";
    auto r = mmtest::runGame("--headless --control --seed 3 --data-dir " + data.path().string(), input,
                             "timeout -s KILL 60");
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), std::size(extra) + 3) << "ready, one answer each, state, quit";
    for (size_t i = 0; i < std::size(extra); ++i) {
        auto a = json::parse(r.lines[1 + i]);
        EXPECT_FALSE(a["ok"].get<bool>()) << extra[i];
        EXPECT_EQ(a.value("error", "").rfind("usage: ", 0), 0u) << extra[i] << ": " << a.dump();
    }
    auto state = json::parse(r.lines[std::size(extra) + 1]);
    EXPECT_TRUE(state.contains("tree")) << "the game still answers";
    EXPECT_EQ(state["scene"], "scene_menu");
    EXPECT_TRUE(json::parse(r.lines.back())["ok"].get<bool>());
}
