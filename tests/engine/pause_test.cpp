// A window that is minimised or hidden pauses the game: no frame runs, the clock stands
// still, timers and tweens wait, the playing channels are paused; back again, all goes
// on from where it stopped, and only the channels the pause stopped play on.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/game_clock.h"
#include "tests/engine/engine_test_util.h"

namespace {

namespace fs = std::filesystem;

// Game time is the wall time less the start and less all time spent paused. At wall 12250, after a
// pause from 2000 to 12000, that is 12250 - 1000 - 10000 = 1250.
TEST(GameClock, StandsStillWhilePausedAndGoesOnWithoutAJump) {
    struct Step {
        const char* what;
        char op;  // 'p' pause, 'r' resume, '-' only read
        std::uint64_t wall;
        double expected;
    } steps[] = {
        {"runs with the wall clock", '-', 1500, 500},
        {"a pause keeps the time it stopped at", 'p', 2000, 1000},
        {"still while paused", '-', 9000, 1000},
        {"a second pause call changes nothing", 'p', 9500, 1000},
        {"back: no jump", 'r', 12000, 1000},
        {"then on with the wall clock", '-', 12250, 1250},
        {"a resume when not paused changes nothing", 'r', 13000, 2000},
        {"a second pause", 'p', 13000, 2000},
        {"and its end", 'r', 20000, 2000},
        {"both pauses left out", '-', 20100, 2100},
    };
    engine::GameClock clock;
    clock.start(1000);
    // One clock goes through all the steps, so each row builds on the ones before it. The pause or
    // resume comes first, then the reading at the same wall time.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.op == 'p') clock.pause(s.wall);
        if (s.op == 'r') clock.resume(s.wall);
        EXPECT_EQ(clock.now(s.wall), s.expected);
    }
    // The first pause counts from 2000, not from the repeated call at 9500, which would give 2500
    // instead of 10000. The second runs from 13000 to 20000.
    EXPECT_EQ(clock.pausedFor(), 10000u + 7000u);
}

// Makes its own runtime because the asset root is part of the options given to the constructor,
// and the sounds are written there before anything loads them.
class Pause : public ::testing::Test {
protected:
    // The process id keeps test runs going on at the same time out of each other's folder.
    static fs::path root() { return fs::temp_directory_path() / ("mm-pause-" + std::to_string(getpid())); }
    void SetUp() override {
        enginetest::writeWav(root() / "audio/long.wav", 44100 * 4, false);  // 4 s
        enginetest::writeWav(root() / "audio/short.wav", 44100, false);     // 1 s
        engine::RuntimeOptions o = enginetest::headlessOptions();
        o.assetRoot = root();
        rt = std::make_unique<engine::Runtime>(o);
    }
    void TearDown() override {
        // The runtime goes first, so that it never outlives the files it plays from.
        rt.reset();
        fs::remove_all(root());
    }
    std::unique_ptr<engine::Runtime> rt;
};

TEST_F(Pause, ClockTimersTweensAndChannelsWaitAndGoOnWhereTheyWere) {
    engine::Audio& audio = rt->audio();
    engine::SoundHandle music = audio.loadSound("audio/long.wav");
    engine::SoundHandle effect = audio.loadSound("audio/short.wav");
    const int musicCh = audio.play(music, {.loops = -1});
    const int effectCh = audio.play(effect);
    const int heldCh = audio.play(effect);
    // Channels are handed out in order from 1. The later check that channel 4 is still free rests
    // on these three numbers.
    ASSERT_EQ(musicCh, 1);
    ASSERT_EQ(effectCh, 2);
    ASSERT_EQ(heldCh, 3);
    audio.pause(heldCh);  // paused by the game itself before the window went away

    int fired = 0;
    rt->timers().performWithDelay(1000, [&](engine::TimerEvent&) { ++fired; });
    auto box = engine::newRect(&rt->stage(), 0, 0, 10, 10);
    rt->tweens().to(box, {.to = {.x = 1000}, .time = 2000});

    rt->advance(500);
    const double before = rt->now();
    const uint64_t framesBefore = rt->frameCount();
    const double xBefore = box->x;
    // The tween must be caught midway: a box that had not started or had already arrived would
    // stand still even if the pause did nothing.
    ASSERT_GT(xBefore, 0);
    ASSERT_LT(xBefore, 1000);

    rt->setPaused(true);
    EXPECT_TRUE(rt->paused());
    for (int ch : {musicCh, effectCh}) {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(audio.isChannelPaused(ch)) << "every playing channel pauses";
    }
    EXPECT_TRUE(audio.isChannelPaused(heldCh));
    EXPECT_EQ(audio.channelState(4).file, "") << "a free channel stays free";

    // However long the game is asked to run, nothing moves.
    rt->advance(5000);
    // Both ways of running the game are tried, since advance and a direct call to frame must each
    // do nothing while paused.
    for (int i = 0; i < 10; ++i) rt->frame();
    EXPECT_EQ(rt->now(), before);
    EXPECT_EQ(rt->frameCount(), framesBefore);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(box->x, xBefore);
    // Half of its second was played before the pause, so the 5000 ms asked for above would have
    // ended it long ago.
    EXPECT_TRUE(audio.isChannelPaused(effectCh)) << "a 1 s sound has not run out unseen";

    rt->setPaused(false);
    EXPECT_FALSE(rt->paused());
    EXPECT_EQ(rt->now(), before) << "no jump of the clock";
    EXPECT_TRUE(audio.isChannelPlaying(musicCh));
    EXPECT_TRUE(audio.isChannelPlaying(effectCh));
    EXPECT_TRUE(audio.isChannelPaused(heldCh)) << "what the game paused is the game's to resume";

    // The timer is due 1000 ms after it was made, the tween ends at 2000: game time, not
    // wall time, and the pause counts for neither.
    rt->advance(400);
    // 500 ms before the pause and 400 after make 900, short of the 1000 at which both the timer
    // and the effect are due. The next 200 take game time to 1100, past both, while the tween
    // still has 900 ms to go.
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(audio.isChannelPlaying(effectCh)) << "the 1 s effect has played about 900 ms";
    rt->advance(200);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(audio.isChannelPlaying(effectCh)) << "and it ends on the game's clock";
    EXPECT_LT(box->x, 1000);
    // This brings game time to 2500, past the tween's end at 2000, and the box must rest on its
    // target exactly. The music loops without end, so it is still playing.
    rt->advance(1400);
    EXPECT_EQ(box->x, 1000);
    EXPECT_TRUE(audio.isChannelPlaying(musicCh));
}

TEST_F(Pause, TwoPausesInARowAndAResumeWithoutPauseChangeNothing) {
    engine::Audio& audio = rt->audio();
    const int ch = audio.play(audio.loadSound("audio/long.wav"), {.loops = -1});
    rt->setPaused(false);
    EXPECT_TRUE(audio.isChannelPlaying(ch));
    rt->setPaused(true);
    // By now the channel is already paused. If this call noted afresh which channels it had
    // stopped, it would find none playing, and the resume below would leave the music silent.
    rt->setPaused(true);
    EXPECT_TRUE(audio.isChannelPaused(ch));
    rt->setPaused(false);
    EXPECT_TRUE(audio.isChannelPlaying(ch)) << "the second pause must not forget what the first one stopped";
    rt->advance(100);
    EXPECT_TRUE(audio.isChannelPlaying(ch));
}

TEST_F(Pause, TheWindowsEventsPauseAndResume) {
    // One runtime takes the events in order, so each row starts from the state the last one left.
    // Losing the focus appears twice, once while hidden and once while shown, because it must
    // leave either state as it was.
    struct Step {
        Uint8 event;
        bool paused;
    } steps[] = {
        {SDL_WINDOWEVENT_MINIMIZED, true}, {SDL_WINDOWEVENT_RESTORED, false}, {SDL_WINDOWEVENT_HIDDEN, true},
        {SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_SHOWN, false},   {SDL_WINDOWEVENT_HIDDEN, true},
        {SDL_WINDOWEVENT_EXPOSED, false},   {SDL_WINDOWEVENT_FOCUS_LOST, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.event));
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = s.event;
        // The event is handed over directly, so no real window has to change and the result can be
        // read at once.
        rt->handleEvent(ev);
        EXPECT_EQ(rt->paused(), s.paused);
    }
}

}  // namespace
