// Progress that survives restarts, kills and faults: the game run as separate processes,
// killed in the middle of finishing levels, started on damaged records, and saving onto
// disks that fill up or turn read-only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <set>

#include "app/globals.h"
#include "engine/platform/runtime.h"
#include "engine/store/record_format.h"
#include "modes/addition/addition.h"
#include "modes/counting/counting_scene.h"
#include "progress/history.h"
#include "progress/level_manager.h"
#include "progress_test_util.h"
#include "support/test_app.h"

using mmtest::envOr;
using mmtest::tapBackButton;
using mmtest::TempDir;
using mmtest::TestApp;
using namespace progresstest;
namespace fs = std::filesystem;

namespace {

mmtest::TestOptions onData(const fs::path& dir) {
    mmtest::TestOptions o;
    o.dataDir = dir;
    return o;
}

// The game binary in control mode, driven one command at a time through pipes.
class GameProcess {
  public:
    explicit GameProcess(const fs::path& dataDir) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::string dir = dataDir.string();
            const char* argv[] = {MATHMEADOW_BINARY, "--headless", "--control", "--data-dir",
                                  dir.c_str(),       "--seed",     "7",         nullptr};
            ::execv(MATHMEADOW_BINARY, const_cast<char* const*>(argv));
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
        ready_ = readAnswer();
    }
    ~GameProcess() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    const json& ready() const { return ready_; }
    json send(const std::string& command) {
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        return readAnswer();
    }
    // Taps the object for which `pred` holds, as mmtest::tapPoint picks it; false when there
    // is none.
    bool tap(const std::function<bool(const json&)>& pred) {
        auto at = mmtest::tapPoint(send("state")["tree"], pred);
        if (!at) return false;
        send("tap " + std::to_string(at->first) + " " + std::to_string(at->second));
        send("wait 1000");  // past any fade
        return true;
    }
    bool tapNamed(const std::string& name) {
        return tap([&](const json& n) { return n["fields"].value("name", "") == name; });
    }
    bool tapBackButton() {
        return tap([](const json& n) { return n.value("file", "") == "images/back.png"; });
    }
    // Quits and returns the exit status.
    int quit() {
        send("quit");
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    json readAnswer() {
        char* line = nullptr;
        size_t cap = 0;
        ssize_t n = ::getline(&line, &cap, from_);
        std::string s = n > 0 ? std::string(line, size_t(n)) : std::string();
        std::free(line);
        if (s.empty()) return json();
        return json::parse(s, nullptr, false);
    }
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    json ready_;
};

}  // namespace

TEST(ProgressSurvival, WhatOneRunSavesIsWhatTheNextRunLoads) {
    TempDir data;
    json addition;
    {  // Run 1, in this process: levels 1 to 3 of addition finished, and a name.
        TestApp app(onData(data.path()));
        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        lm.loadProgress();
        finish(lm, 1, 3);
        finish(lm, 2, 2);
        finish(lm, 3, 1);
        lm.updateUserName("Mia");
        addition = stored(app, "zorblm_levels_addition");
        // Counting as a version with 10 levels left it, level 1 finished.
        json old = newRecord(10);
        old["starsOnLevel"][0] = 2;
        old["locked"][1] = false;
        writeFile(app.rt().store().fileOf("zorblm_levels_count"), old.dump());
    }
    ASSERT_EQ(addition["starsOnLevel"][1], 2);

    json afterRun2;
    {  // Run 2, the game binary: both choosers entered, counting's first level picked.
        GameProcess game(data.path());
        ASSERT_EQ(game.ready().value("scene", ""), "scene_menu");
        EXPECT_EQ(game.send("records")["records"]["zorblm_levels_addition"], addition);
        ASSERT_TRUE(game.tapNamed("addition"));
        ASSERT_EQ(game.send("state")["scene"], "scene_chooseLevel_addition");
        ASSERT_TRUE(game.tapBackButton());
        ASSERT_TRUE(game.tapNamed("counting"));
        ASSERT_TRUE(game.tap(isLevelOne));
        json st = game.send("state");
        EXPECT_EQ(st["scene"], "scene_count");
        EXPECT_EQ(st["levels"]["counting"]["currentLevel"], 1);
        afterRun2 = game.send("records")["records"];
        EXPECT_EQ(game.quit(), 0);
    }
    // The load of run 2 kept addition as run 1 saved it and completed counting.
    EXPECT_EQ(afterRun2["zorblm_levels_addition"], addition);
    json count = afterRun2["zorblm_levels_count"];
    ASSERT_EQ(count["locked"].size(), 36u);
    EXPECT_EQ(count["starsOnLevel"][0], 2);
    EXPECT_EQ(count["locked"][1], false);
    EXPECT_EQ(count["locked"][10], true);

    {  // Run 3, the binary again: the records are as run 2 left them, and loading changes nothing.
        GameProcess game(data.path());
        EXPECT_EQ(game.send("records")["records"], afterRun2);
        ASSERT_TRUE(game.tapNamed("counting"));
        ASSERT_TRUE(game.tapBackButton());
        ASSERT_TRUE(game.tapNamed("addition"));
        EXPECT_EQ(game.send("records")["records"], afterRun2);
        EXPECT_EQ(game.quit(), 0);
    }
    {  // Run 4, in this process: the managers load what the runs before saved.
        TestApp app(onData(data.path()));
        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        lm.loadProgress();
        EXPECT_EQ(std::vector<int>(lm.starsOnLevel.begin(), lm.starsOnLevel.begin() + 4),
                  (std::vector<int>{3, 2, 1, 0}));
        for (int n = 1; n <= 60; ++n) EXPECT_EQ(lm.levelLocked[size_t(n) - 1], n > 4) << n;
        EXPECT_EQ(lm.userName, "Mia");
        mm::LevelManager& counting = mm::zorb_levelmanager_count();
        counting.loadProgress();
        EXPECT_EQ(counting.starsOnLevel.size(), 36u);
        EXPECT_EQ(counting.starsOnLevel[0], 2);
    }
}

namespace {

// Counters the saving child shares with the test.
struct SaveProgress {
    std::atomic<std::uint64_t> started{0}, finished{0};
    std::atomic<int> ready{0};
};

// What the child does, save by save: op 0 resets the levels, then each level from 1 on is
// finished (its stars, then its unlock), as a child playing through the mode would.
struct Op {
    enum Kind { Reset, Stars, Unlock } kind;
    int level = 0, stars = 0;
};
std::vector<Op> opsOf(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Op> ops{{Op::Reset}};
    for (int level = 1; level <= 60; ++level) {
        int stars = int(rng() % 3) + 1;
        ops.push_back({Op::Stars, level, stars});
        ops.push_back({Op::Unlock, level, 0});
    }
    return ops;
}

struct Lists {
    std::vector<bool> locked;
    std::vector<int> stars;
    bool operator==(const Lists&) const = default;
};
Lists listsOf(const json& rec) {
    Lists l;
    for (auto& v : rec["locked"]) l.locked.push_back(v.get<bool>());
    for (auto& v : rec["starsOnLevel"]) l.stars.push_back(v.get<int>());
    return l;
}
Lists apply(Lists l, const std::vector<Op>& ops, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count && i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.kind == Op::Reset) {
            for (size_t n = 0; n < l.locked.size(); ++n) l.locked[n] = n > 0;
            std::fill(l.stars.begin(), l.stars.end(), 0);
        } else if (op.kind == Op::Stars) {
            l.stars[size_t(op.level) - 1] = op.stars;
        } else if (op.level < 60) {
            l.locked[size_t(op.level)] = false;
        }
    }
    return l;
}

[[noreturn]] void saveUntilKilled(const fs::path& data, std::uint64_t seed, SaveProgress* progress) {
    engine::RuntimeOptions ro;
    ro.headless = true;
    ro.dataDir = data;
    ro.echo = engine::LogSink::Echo::None;
    engine::Runtime runtime(ro);
    mm::LevelManager lm(*mm::levelManagerSettings("addition"));
    const auto ops = opsOf(seed);
    progress->ready = 1;
    for (std::uint64_t i = 0; i < ops.size(); ++i) {
        progress->started = i + 1;
        const Op& op = ops[i];
        if (op.kind == Op::Reset) {
            lm.resetLevels();
        } else if (op.kind == Op::Stars) {
            lm.currentLevel = op.level;
            lm.updateStars(op.stars);
        } else {
            lm.unlockNextLevel();
        }
        progress->finished = i + 1;
    }
    _exit(0);
}

}  // namespace

TEST(ProgressSurvival, KilledWhileFinishingLevelsLosesNoFinishedLevel) {
    const unsigned long rounds = envOr("MATHMEADOW_LEVEL_KILL_ROUNDS", 200);
    const unsigned long seed = envOr("MATHMEADOW_LEVEL_KILL_SEED", std::random_device{}());
    std::cout << "level kill test: " << rounds << " rounds, seed " << seed
              << " (MATHMEADOW_LEVEL_KILL_SEED to repeat)\n";
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));

    TempDir tmp;
    const fs::path data = tmp.path();
    auto* progress = static_cast<SaveProgress*>(
        ::mmap(nullptr, sizeof(SaveProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    {  // The record as the first chooser entry makes it.
        TestApp app(onData(data));
        mm::zorb_levelmanager_addition().loadProgress();
    }

    // The game side, loading after each kill. The children never touch its audio (they load no
    // sound), so it may stay alive across the forks.
    engine::RuntimeOptions ro;
    ro.dataDir = data;
    ro.echo = engine::LogSink::Echo::None;
    engine::Runtime runtime(ro);
    mm::LevelManager lm(*mm::levelManagerSettings("addition"));

    unsigned long insideAnOp = 0, newLanded = 0, unlockLost = 0, saves = 0;
    for (unsigned long round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const json before =
            *engine::RecordStore(data, [](const std::string&) {}).readStored("zorblm_levels_addition");
        const std::uint64_t roundSeed = rng();
        new (progress) SaveProgress();
        // The child starts a runtime of its own.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) saveUntilKilled(data, roundSeed, progress);

        // Kill after a random number of saves and a random part of the next one. The moment
        // is random on purpose; nothing below depends on when it came.
        const std::uint64_t target = std::uniform_int_distribution<std::uint64_t>(1, 16)(rng);
        const auto jitter = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng));
        int status = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (progress->started.load() < target) {
            if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the saving child ended by itself";
            if (std::chrono::steady_clock::now() > giveUp) break;
            sched_yield();
        }
        for (auto until = std::chrono::steady_clock::now() + jitter;
             std::chrono::steady_clock::now() < until;)
            sched_yield();
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        const std::uint64_t started = progress->started, finished = progress->finished;
        ASSERT_TRUE(started == finished || started == finished + 1);
        saves += finished;
        const auto ops = opsOf(roundSeed);
        const Lists old = apply(listsOf(before), ops, finished);
        const Lists underWay = apply(listsOf(before), ops, started);

        // On disk: the record of the last finished save or of the one under way, nothing else.
        const json onDisk =
            *engine::RecordStore(data, [](const std::string&) {}).readStored("zorblm_levels_addition");
        const Lists held = listsOf(onDisk);
        if (started != finished) ++insideAnOp;
        if (held == underWay && started != finished) {
            ++newLanded;
        } else {
            ASSERT_EQ(held, old) << "saves finished " << finished << ", started " << started;
        }
        for (const char* field : {"levelScores", "userName", "audioOn"})
            EXPECT_EQ(onDisk[field], before[field]);

        // The next start of the game loads it whole, and every finished level has its next one open.
        for (int n = 1; n < 60; ++n)
            if (held.stars[size_t(n) - 1] > 0 && held.locked[size_t(n)]) ++unlockLost;
        // A new start's store reads the file afresh; the chooser loads it.
        ASSERT_FALSE(runtime.store().reload("zorblm_levels_addition")->wasDamaged());
        lm.loadProgress();
        ASSERT_EQ(lm.levelLocked.size(), 60u);
        for (int n = 1; n < 60; ++n)
            if (lm.starsOnLevel[size_t(n) - 1] > 0) {
                ASSERT_FALSE(lm.levelLocked[size_t(n)]) << "level " << n + 1;
            }
        EXPECT_EQ(lm.starsOnLevel, held.stars);
        ASSERT_TRUE(filesWith(data, ".corrupt").empty());
    }
    ::munmap(progress, sizeof(SaveProgress));
    std::cout
        << "level kill test: " << rounds << " kills, " << saves << " saves finished, " << insideAnOp
        << " kills inside a save (" << newLanded << " after the new record was in place), " << unlockLost
        << " between the stars and the unlock of a level, each opened on the next start; no record damaged\n";
}

namespace {

// A record as the game writes it after some play.
std::string playedRecordBytes() {
    TempDir dir;
    TestApp app(onData(dir.path()));
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    lm.loadProgress();
    for (int level = 1; level <= 5; ++level) finish(lm, level, level % 3 + 1);
    lm.updateUserName("Zoë");
    app.rt().store().open("zorblm_levels_addition")->set("currentPage", 2);
    app.rt().store().save("zorblm_levels_addition");
    return readFile(app.rt().store().fileOf("zorblm_levels_addition"));
}

std::string flipBit(std::string s, size_t at, int bit) {
    s[at] = char(s[at] ^ (1 << bit));
    return s;
}

}  // namespace

TEST(ProgressSurvival, TheGameStartsOnADamagedRecordAndKeepsItAside) {
    const std::string real = playedRecordBytes();
    std::mt19937 rng(5);
    std::string garbage(size_t(1) << 20, '\0');
    for (auto& c : garbage) c = char(rng());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"0 bytes", ""},
        {"1 MiB of garbage", garbage},
        {"spaces around a record to one byte over the size limit",
         std::string(engine::kMaxRecordBytes + 1 - real.size(), ' ') + real},
        {"the opening brace flipped", flipBit(real, 0, 5)},
        {"a quote flipped", flipBit(real, 1, 0)},
        {"a colon flipped", flipBit(real, real.find(':'), 3)},
        {"a list bracket flipped", flipBit(real, real.find('['), 1)},
        {"the closing brace flipped", flipBit(real, real.rfind('}'), 6)},
        {"half a record", real.substr(0, real.size() / 2)},
        {"not JSON", "locked=false\n"},
        {"a list at the top", "[false,true]"},
        {"an object never closed", R"({"locked":[false,true],"starsOnLevel":[0])"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(engine::parseRecord(c.bytes).ok());  // the case is one the store refuses
        TempDir dir;
        const fs::path file = dir.path() / "zorblm_levels_addition.json";
        writeFile(file, c.bytes);

        TestApp app(onData(dir.path()));
        ASSERT_TRUE(tapNamed(app, "addition"));
        app.settle();
        EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
        EXPECT_EQ(linesContaining(app, "record \"zorblm_levels_addition\" unreadable"), 1)
            << (app.rt().log().history().empty() ? "" : app.rt().log().history().back());
        auto aside = filesWith(dir.path(), "zorblm_levels_addition.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.bytes);
        // Progress starts as new, and is saved again from here on.
        EXPECT_EQ(stored(app, "zorblm_levels_addition"), newRecord(60));
        finish(mm::zorb_levelmanager_addition(), 1, 3);
        EXPECT_EQ(stored(app, "zorblm_levels_addition")["starsOnLevel"][0], 3);
    }
}

TEST(ProgressSurvival, EveryTruncationOfARealRecord) {
    const std::string real = playedRecordBytes();
    const json played = json::parse(real);
    TempDir dir;
    TestApp app(onData(dir.path()));
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    const fs::path file = app.rt().store().fileOf("zorblm_levels_addition");
    size_t refused = 0;
    for (size_t len = 0; len < real.size(); ++len) {
        SCOPED_TRACE("first " + std::to_string(len) + " bytes");
        const std::string cut = real.substr(0, len);
        writeFile(file, cut);
        // What a fresh start does: the store reads the file, the chooser loads the progress.
        app.rt().store().reload("zorblm_levels_addition");
        lm.loadProgress();
        if (engine::parseRecord(cut).ok()) {
            EXPECT_EQ(stored(app, "zorblm_levels_addition"), played);  // only the newline was cut
            EXPECT_EQ(lm.currentPage, 2);
        } else {
            ++refused;
            EXPECT_EQ(stored(app, "zorblm_levels_addition"), newRecord(60));
            EXPECT_EQ(lm.currentPage, 1);
        }
        ASSERT_EQ(lm.levelLocked.size(), 60u);
    }
    EXPECT_GE(refused, real.size() - 1);
    // Every refused file is kept, byte for byte, none overwritten by a later one.
    auto aside = filesWith(dir.path(), ".corrupt-");
    ASSERT_EQ(aside.size(), refused);
    std::multiset<std::string> keptBytes, cutBytes;
    for (auto& p : aside) keptBytes.insert(readFile(p));
    for (size_t len = 0; len < real.size(); ++len)
        if (!engine::parseRecord(real.substr(0, len)).ok()) cutBytes.insert(real.substr(0, len));
    EXPECT_EQ(keptBytes, cutBytes);
}

namespace {

// A data directory on a file system made to fail, in a mount namespace of this process's
// own when it may have one, so that nothing outlives the test.
class FailingDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        dir_ = tmp_.path() / "data";
        fs::create_directory(dir_);
    }
    void TearDown() override {
        for (int i = 0; i < mounts_; ++i) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    std::string mountOrWhyNot(const char* source, const char* type, unsigned long flags,
                              const char* options) {
        if (::mount(source, dir_.c_str(), type, flags, options) != 0)
            return std::string("cannot mount here (") + std::strerror(errno) + ")";
        ++mounts_;
        return {};
    }

    // Levels 1 and 2 finished on a good disk, level 3 while it fails, level 4 once it works again.
    void playThrough(const std::function<void()>& fail, const std::function<void()>& mend) {
        TestApp app(onData(dir_));
        ASSERT_TRUE(tapNamed(app, "addition"));
        app.settle();
        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        finish(lm, 1, 3);
        finish(lm, 2, 2);
        const json good = stored(app, "zorblm_levels_addition");

        fail();
        const long failuresBefore = linesContaining(app, "record \"zorblm_levels_addition\" not saved");
        finish(lm, 3, 1);
        EXPECT_EQ(linesContaining(app, "record \"zorblm_levels_addition\" not saved") - failuresBefore, 2);
        EXPECT_EQ(stored(app, "zorblm_levels_addition"), good);  // the old record is kept
        EXPECT_TRUE(filesWith(dir_, ".tmp").empty());
        // The game runs on with the progress in memory: the chooser shows level 3's stars.
        EXPECT_EQ(lm.getLevelStars(3), 1);
        EXPECT_FALSE(lm.getLockStatus(4));
        ASSERT_TRUE(mmtest::tapWhere(app, isLevelOne));
        app.wait(100);  // the tile's pop, then the change
        app.settle();
        EXPECT_EQ(app.scene(), "scene_addition");
        tapBackButton(app);
        EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
        EXPECT_EQ(lm.starsOnLevel[2], 1);

        mend();
        finish(lm, 4, 3);
        json now = stored(app, "zorblm_levels_addition");
        EXPECT_EQ(std::vector<int>(now["starsOnLevel"].begin(), now["starsOnLevel"].begin() + 5),
                  (std::vector<int>{3, 2, 1, 3, 0}));
        EXPECT_EQ(now["locked"][3], false);
        EXPECT_EQ(now["locked"][4], false);
        EXPECT_EQ(now["locked"][5], true);
    }

    TempDir tmp_;
    fs::path dir_;
    int mounts_ = 0;
};

}  // namespace

TEST_F(FailingDisk, AFullDiskLosesNoProgress) {
    if (auto why = mountOrWhyNot("tmpfs", "tmpfs", 0, "size=64k,mode=0755"); !why.empty())
        GTEST_SKIP() << why;
    const fs::path filler = dir_ / "filler";
    playThrough(
        [&] {
            std::FILE* f = std::fopen(filler.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::setvbuf(f, nullptr, _IONBF, 0);
            const std::string chunk(4096, 'x');
            while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
            }
            while (std::fputc('x', f) != EOF) {
            }
            std::fclose(f);
        },
        [&] { fs::remove(filler); });
}

TEST_F(FailingDisk, AReadOnlyDiskLosesNoProgress) {
    if (auto why = mountOrWhyNot(dir_.c_str(), nullptr, MS_BIND, nullptr); !why.empty()) GTEST_SKIP() << why;
    // Root ignores mode bits: only a read-only mount really refuses the writes.
    auto remount = [&](unsigned long readOnly) {
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | readOnly, nullptr) == 0;
    };
    if (!remount(MS_RDONLY) || !remount(0))
        GTEST_SKIP() << "cannot make the bind mount read-only (" << std::strerror(errno) << ")";
    playThrough(
        [&] {
            // The history's open database would keep the mount busy (a disk the kernel turns
            // read-only is not asked); the game opens it again at its next unit.
            mm::history::closeGame();
            ASSERT_TRUE(remount(MS_RDONLY)) << std::strerror(errno);
        },
                [&] { ASSERT_TRUE(remount(0)) << std::strerror(errno); });
}
