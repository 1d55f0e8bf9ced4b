/*
 * Checks which sounds the audio engine takes to be playing, on which channels and until when, and
 * what of that reaches SDL's mixer. The tests write small sound files to a temporary directory,
 * load them through an Audio object and move a hand-set clock forward instead of waiting. Play,
 * pause, stop and volume calls are then compared with the engine's own channel state, with its
 * list of started sounds and with its log lines. Headless tests depend on the clock alone, while
 * the Device tests also look at the mixer's voices through deviceVoice. Sounds have to be loaded
 * before they are played, and the clock has to move before an end can be seen.
 */
#include "engine/audio/audio.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/engine_test_util.h"
#include "tests/support/fixtures.h"

namespace {

using engine::Audio;
using engine::PlayOptions;
using engine::SoundHandle;
using engine::StartedSound;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The files on disk are shared by a suite's tests, but the clock and the log belong to the single
// test, since gtest builds a new fixture object for each one.
class AudioTest : public ::testing::Test {
  protected:
    // The process id in the path keeps two test processes running at the same time from deleting
    // each other's files. AudioHeadless inherits this function, so it runs again for that suite
    // after the teardown of another has removed the directory.
    static void SetUpTestSuite() {
        root() = fs::temp_directory_path() / ("mathmeadow-audio-" + std::to_string(getpid()));
        enginetest::writeWav(root() / "audio/pop.wav", 22050);   // 500 ms
        enginetest::writeWav(root() / "audio/tick.wav", 11025);  // 250 ms
        std::ofstream(root() / "audio/broken.mp3") << "this is not audio at all";
        // 100 silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz): with no encoder
        // around, an all-zero frame body is the simplest valid MP3 there is.
        std::string frame(417, '\0');
        // A frame's size follows from its rates: 144 * 128000 / 44100 = 417.9, cut to 417 bytes
        // with the header included. A wrong size would put the next header where the decoder does
        // not look for it.
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        // Closed, and so flushed, when this function returns, before the first test reads it.
        std::ofstream mp3(root() / "audio/quiet.mp3", std::ios::binary);
        for (int i = 0; i < 100; ++i) mp3 << frame;
    }
    static void TearDownTestSuite() { fs::remove_all(root()); }
    // A static inside a function needs no definition outside the class, and returning a reference
    // lets the suite's setup assign the path that later calls read.
    static fs::path& root() {
        static fs::path path;
        return path;
    }

    // Both lambdas hold the fixture's address: the engine sees each change of clock without being
    // told, and its log lines land in logs. The Audio must therefore be destroyed before the
    // fixture's own members are.
    std::unique_ptr<Audio> make(Audio::Backend backend) {
        return std::make_unique<Audio>(
            backend, root(), [this] { return clock; },
            [this](const std::string& line) { logs.push_back(line); });
    }

    double clock = 1000;  // not 0, so a sound timed from 0 by mistake shows up
    std::vector<std::string> logs;
};

class AudioHeadless : public AudioTest {
  protected:
    // Stopping here on any log line means that later log checks count only what the test itself
    // caused.
    void SetUp() override {
        audio = make(Audio::Backend::Headless);
        pop = audio->loadSound("audio/pop.wav");
        tick = audio->loadSound("audio/tick.wav");
        ASSERT_TRUE(logs.empty());
    }
    // Declared in the derived class, so it is destroyed before the clock and logs its callbacks
    // use.
    std::unique_ptr<Audio> audio;
    SoundHandle pop, tick;
};

// The WAV lengths are exact. The MP3 comes to 100 * 1152 / 44.1 = 2612 ms, and the tolerance of 27
// ms is just above one frame's 26.1 ms.
TEST_F(AudioHeadless, DecodesLengths) {
    EXPECT_EQ(audio->durationMs(pop), 500);
    EXPECT_EQ(audio->durationMs(tick), 250);
    // 1152 samples per frame; a decoder may trim up to one frame of delay.
    EXPECT_NEAR(audio->durationMs(audio->loadStream("audio/quiet.mp3")), 100 * 1152 * 1000.0 / 44100, 27);
    EXPECT_TRUE(logs.empty());
}

// Channel 1 is given out again after its stop although 2 is still looping, so the search starts
// from the bottom and does not carry on from the last channel used.
TEST_F(AudioHeadless, PlayTakesLowestFreeChannelAndRecordsIt) {
    EXPECT_EQ(audio->play(pop), 1);
    EXPECT_EQ(audio->play(tick, {.loops = -1, .fadeInMs = 300}), 2);
    audio->stop(1);
    EXPECT_EQ(audio->play(tick), 1);

    // The list keeps the order of the starts and still holds the stopped one. Draining hands it
    // over and empties it, hence the second, empty drain.
    const std::vector<StartedSound> expected{
        {"audio/pop.wav", 1, 0, 0}, {"audio/tick.wav", 2, -1, 300}, {"audio/tick.wav", 1, 0, 0}};
    EXPECT_EQ(audio->drainStarted(), expected);
    EXPECT_TRUE(audio->drainStarted().empty());
}

// The channel is looping and paused when the new sound arrives, so both the old file and the old
// pause have to give way.
TEST_F(AudioHeadless, GivenChannelReplacesWhateverItHad) {
    EXPECT_EQ(audio->play(pop, {.channel = 7, .loops = -1}), 7);
    audio->pause(7);
    EXPECT_EQ(audio->play(tick, {.channel = 7}), 7);

    const auto state = audio->channelState(7);
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.paused);
    EXPECT_EQ(state.file, "audio/tick.wav");
    EXPECT_EQ(audio->play(pop), 1) << "a given channel must not disturb the search for a free one";
}

TEST_F(AudioHeadless, ChannelNumbersOutsideTheRangeDoNothing) {
    // The values lie on both sides of the range, one of them far out. A refused play returns 0 and
    // leaves no entry in the started list.
    for (int bad : {-1, 33, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(audio->play(pop, {.channel = bad}), 0);
        audio->pause(bad);
        audio->stop(bad);
        audio->setVolume(0.5, bad);
        EXPECT_FALSE(audio->isChannelPlaying(bad));
        EXPECT_EQ(audio->channelState(bad).file, "");
    }
    EXPECT_TRUE(audio->drainStarted().empty());
}

TEST_F(AudioHeadless, NoChannelWhenAllAreBusy) {
    // The clock stands still, so no sound ends while the channels fill up. The drain afterwards
    // removes these starts, leaving the list to show whether the refused one was recorded.
    for (int ch = 1; ch <= audio->channelCount(); ++ch) ASSERT_EQ(audio->play(pop), ch);
    audio->drainStarted();
    EXPECT_EQ(audio->play(tick), 0);
    EXPECT_TRUE(audio->drainStarted().empty());
}

TEST_F(AudioHeadless, ChannelFreesWhenItsSoundEnds) {
    // loops counts the repeats after the first pass, so a 500 ms sound lasts (loops + 1) * 500 ms:
    // with loops = 3 it is still playing at 1999 and over at 2000.
    struct Case {
        int loops;
        double stillPlayingAt;         // ms after the start
        std::optional<double> freeAt;  // none: loops until stopped
    };
    const Case cases[] = {{0, 499, 500}, {1, 999, 1000}, {3, 1999, 2000}, {-1, 1e7, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        // The clock is not set back between cases, so each one measures from its own start.
        const double start = clock;
        const int ch = audio->play(pop, {.loops = c.loops});
        ASSERT_NE(ch, 0);
        clock = start + c.stillPlayingAt;
        audio->update();
        EXPECT_TRUE(audio->isChannelPlaying(ch));
        EXPECT_EQ(audio->channelState(ch).file, "audio/pop.wav");
        if (c.freeAt) {
            clock = start + *c.freeAt;
            // The clock alone decides, whether or not this frame's update() ran yet.
            EXPECT_FALSE(audio->isChannelPlaying(ch));
            EXPECT_EQ(audio->channelState(ch).file, "");
            EXPECT_EQ(audio->play(tick), ch) << "the channel is free again";
        }
        // Frees the channel for the next case; for the endless loop nothing else would.
        audio->stop(ch);
    }
}

// Started at 1000 and paused from 1100 to 9100, the sound has 400 ms left and ends at 9500. Had
// the second pause call restarted the pause, only 5000 of the 8000 ms would count, and the sound
// would be over before it was resumed.
TEST_F(AudioHeadless, PausedTimeDoesNotCount) {
    const int ch = audio->play(pop);  // 100 ms played, then paused
    clock += 100;
    audio->pause(ch);
    clock += 3000;
    audio->pause(ch);  // already paused: must not restart the pause
    clock += 5000;
    audio->update();
    EXPECT_TRUE(audio->isChannelPaused(ch));
    EXPECT_FALSE(audio->isChannelPlaying(ch));
    EXPECT_EQ(audio->channelState(ch).file, "audio/pop.wav");
    EXPECT_EQ(audio->play(tick), 2) << "a paused channel is not free";
    audio->stop(2);

    audio->resume(ch);
    clock += 399;
    audio->update();
    EXPECT_TRUE(audio->isChannelPlaying(ch));
    clock += 1;
    audio->update();
    EXPECT_FALSE(audio->isChannelPlaying(ch));

    audio->pause(ch);  // nothing left to pause
    EXPECT_FALSE(audio->isChannelPaused(ch));

    // The 250 ms sound must end on time; with the earlier 8000 ms of pause added, it would still
    // be playing.
    audio->play(tick, {.channel = ch});
    clock += 250;
    EXPECT_FALSE(audio->isChannelPlaying(ch)) << "the old sound's pause must not carry over";
}

TEST_F(AudioHeadless, VolumeIsPerChannelAndKeptAcrossPlays) {
    EXPECT_EQ(audio->getVolume(1), 1.0);
    // Set while nothing plays on the channel, the volume must outlast both the play and the stop,
    // because it belongs to the channel and not to the sound.
    audio->setVolume(0.25, 2);
    EXPECT_EQ(audio->getVolume(1), 1.0);
    audio->play(pop, {.channel = 2});
    audio->stop(2);
    EXPECT_EQ(audio->channelState(2).volume, 0.25);

    // Values outside 0 to 1 go to the nearer end. NaN compares false with everything, so an
    // ordinary clamp would let it through; it has to come out as 0.
    const struct {
        double in, out;
    } clamps[] = {{0.6, 0.6}, {-0.5, 0}, {1.5, 1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : clamps) {
        audio->setVolume(c.in, 3);
        EXPECT_EQ(audio->getVolume(3), c.out) << c.in;
    }
}

// The disposed sound is on two channels, one looping and one paused, and both must be cleared
// while the other sound's channel plays on.
TEST_F(AudioHeadless, DisposeStopsItsChannelsAndStaleHandlesAreIgnored) {
    ASSERT_EQ(audio->loadedCount(), 2u);
    const int looping = audio->play(pop, {.loops = -1});
    audio->play(pop, {.channel = 5});
    audio->pause(5);
    const int other = audio->play(tick);

    audio->dispose(pop);
    EXPECT_FALSE(audio->isChannelPlaying(looping));
    EXPECT_FALSE(audio->isChannelPaused(5));
    EXPECT_TRUE(audio->isChannelPlaying(other));
    EXPECT_FALSE(audio->isLoaded(pop));
    EXPECT_EQ(audio->loadedCount(), 1u);

    // A handle already disposed, a default one and one that was never given out must all leave the
    // count alone.
    audio->dispose(pop);
    audio->dispose(SoundHandle{});
    audio->dispose(SoundHandle{999, 1});
    EXPECT_EQ(audio->loadedCount(), 1u);

    // Loading the same file again must give a handle unequal to the old one, or the stale handle
    // would start the new sound.
    const SoundHandle again = audio->loadSound("audio/pop.wav");  // may reuse pop's slot
    EXPECT_NE(again, pop);
    audio->drainStarted();
    EXPECT_EQ(audio->play(pop), 0);
    EXPECT_EQ(audio->play(SoundHandle{}), 0);
    EXPECT_TRUE(audio->drainStarted().empty());
    EXPECT_NE(audio->play(again), 0);
}

// A file that can't be used still gives a loaded handle, with length 0, so callers need no special
// case. The reason is logged at loading, and playing the sound adds no further line.
TEST_F(AudioHeadless, UnusableFileLogsOnceAndPlaysSilently) {
    const struct {
        std::string file, cause;  // cause: our words for a missing file, else the decoder's
    } cases[] = {{"audio/missing.mp3", "(not found at "}, {"audio/broken.mp3", "(no MPEG audio in it)"}};
    for (const auto& [file, cause] : cases) {
        SCOPED_TRACE(file);
        logs.clear();
        const SoundHandle sound = audio->loadSound(file);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_THAT(logs[0], HasSubstr("cannot load " + file + " " + cause));
        EXPECT_THAT(logs[0], ContainsRegex(R"(\([^)]+\))")) << "says why";
        EXPECT_TRUE(audio->isLoaded(sound));
        EXPECT_EQ(audio->durationMs(sound), 0);

        audio->drainStarted();
        const int once = audio->play(sound);
        ASSERT_NE(once, 0);
        EXPECT_FALSE(audio->isChannelPlaying(once)) << "length 0 ends as it starts";
        // The first start ended at once, so this one may get the same channel; the expected list
        // uses the returned numbers for that reason.
        const int looping = audio->play(sound, {.loops = -1});
        EXPECT_TRUE(audio->isChannelPlaying(looping)) << "silent music still holds its channel";
        const std::vector<StartedSound> expected{{file, once, 0, 0}, {file, looping, -1, 0}};
        EXPECT_EQ(audio->drainStarted(), expected);
        EXPECT_EQ(logs.size(), 1u);
        audio->dispose(sound);
    }
}

// fadeInMs serves as a serial number. Five starts beyond the limit push out numbers 0 to 4, so the
// list begins at 5 and ends at the limit + 4. Reusing channel 1 keeps the plays from running out
// of channels.
TEST_F(AudioHeadless, StartedListKeepsTheLatestWhenNeverDrained) {
    const int extra = 5;
    for (int i = 0; i < static_cast<int>(Audio::kStartedLimit) + extra; ++i) {
        audio->play(tick, {.channel = 1, .fadeInMs = static_cast<double>(i)});
    }
    const auto started = audio->drainStarted();
    ASSERT_EQ(started.size(), Audio::kStartedLimit);
    EXPECT_EQ(started.front().fadeInMs, extra);
    EXPECT_EQ(started.back().fadeInMs, Audio::kStartedLimit + extra - 1);
}

// With a driver name SDL can't open, any attempt to use a device would fail visibly. The inner
// scope destroys the Audio first, so the last checks also cover its destruction.
TEST_F(AudioTest, HeadlessNeverTouchesTheConfiguredDriver) {
    mmtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    {
        auto audio = make(Audio::Backend::Headless);
        EXPECT_TRUE(audio->silent());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no SDL audio at all: the decoder is our own";
        const SoundHandle pop = audio->loadSound("audio/pop.wav");
        EXPECT_EQ(audio->durationMs(pop), 500) << "lengths are decoded without any device";
        const int ch = audio->play(pop, {.loops = -1});
        ASSERT_NE(ch, 0);
        EXPECT_FALSE(audio->deviceVoice(ch).playing) << "nothing may reach a mixer";
        EXPECT_TRUE(logs.empty());
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), "no-such-driver");
}

// Without a device the engine falls back to the clock: one log line names the driver, and the
// sound still ends at exactly 500 ms.
TEST_F(AudioTest, DeviceWithoutSoundCardRunsSilentWithOneLogLine) {
    mmtest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    auto audio = make(Audio::Backend::Device);
    EXPECT_TRUE(audio->silent());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_THAT(logs[0], HasSubstr("no sound device"));
    EXPECT_THAT(logs[0], HasSubstr("no-such-driver"));
    EXPECT_THAT(logs[0], HasSubstr("running silent"));

    const SoundHandle pop = audio->loadSound("audio/pop.wav");
    EXPECT_EQ(audio->durationMs(pop), 500) << "silent runs keep real lengths";
    const int ch = audio->play(pop);
    EXPECT_FALSE(audio->deviceVoice(ch).playing);
    clock += 499;
    EXPECT_TRUE(audio->isChannelPlaying(ch));
    clock += 1;
    EXPECT_FALSE(audio->isChannelPlaying(ch));
    EXPECT_EQ(logs.size(), 1u);
}

// SDL's dummy driver stands in for a sound card: the mixer runs, nothing is heard.
TEST_F(AudioTest, DeviceMirrorsChannelsOntoTheMixer) {
    mmtest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto audio = make(Audio::Backend::Device);
    ASSERT_FALSE(audio->silent());
    const SoundHandle pop = audio->loadSound("audio/pop.wav");
    const SoundHandle missing = audio->loadSound("audio/missing.mp3");
    // Drops the line about the missing file, so the final check shows that the mixer calls logged
    // nothing.
    logs.clear();
    EXPECT_EQ(audio->durationMs(pop), 500);

    // Looping, so the real-time mixer can't finish them under the test.
    ASSERT_EQ(audio->play(pop, {.channel = 4, .loops = -1}), 4);
    EXPECT_TRUE(audio->deviceVoice(4).playing);
    EXPECT_FALSE(audio->deviceVoice(3).playing) << "the same channel number, not another";
    audio->setVolume(0.5, 4);
    EXPECT_EQ(audio->deviceVoice(4).volume, 0.5);
    audio->pause(4);
    EXPECT_TRUE(audio->deviceVoice(4).paused);
    audio->resume(4);
    EXPECT_FALSE(audio->deviceVoice(4).paused);
    audio->stop(4);
    EXPECT_FALSE(audio->deviceVoice(4).playing);

    // A fade of a minute can't finish during the test, however slowly it runs.
    ASSERT_EQ(audio->play(pop, {.channel = 2, .loops = -1, .fadeInMs = 60000}), 2);
    EXPECT_TRUE(audio->deviceVoice(2).fading);
    audio->setVolume(0.25, 2);  // mid-fade: kept through the fade and after it
    // After the stop the voice must report the volume that was set, not the level the fade had
    // reached.
    audio->stop(2);
    EXPECT_EQ(audio->deviceVoice(2).volume, 0.25);
    ASSERT_EQ(audio->play(pop, {.channel = 2, .loops = -1, .fadeInMs = 60000}), 2);
    // The missing file has nothing to hand to the mixer, so the old voice has to be halted
    // explicitly or it would go on sounding.
    audio->play(missing, {.channel = 2});
    EXPECT_FALSE(audio->deviceVoice(2).playing) << "a silent sound replaces what the channel had";

    ASSERT_EQ(audio->play(pop, {.loops = -1}), 1);
    EXPECT_TRUE(audio->deviceVoice(1).playing);
    audio->dispose(pop);
    EXPECT_FALSE(audio->deviceVoice(1).playing);
    EXPECT_TRUE(logs.empty());
}

// The music is decoded after the start: played endlessly before that, its channel plays,
// pauses and stops by the clock at once, and the sound card joins in where the channel
// then is; played a set number of times, it is decoded there and then.
TEST_F(AudioTest, AStreamPlayedBeforeItsDecodeJoinsTheMixerWhenLoadingFinishes) {
    mmtest::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto audio = make(Audio::Backend::Device);
    ASSERT_FALSE(audio->silent());

    const SoundHandle music = audio->loadStream("audio/pop.wav");
    ASSERT_EQ(audio->play(music, {.channel = 1, .loops = -1, .fadeInMs = 5000}), 1);
    EXPECT_TRUE(audio->isChannelPlaying(1));
    EXPECT_FALSE(audio->deviceVoice(1).playing) << "not decoded yet";
    // The clock has not moved since the start, so the 5000 ms fade is still ahead when the voice
    // joins the mixer.
    audio->finishLoading();
    EXPECT_TRUE(audio->deviceVoice(1).playing);
    EXPECT_TRUE(audio->deviceVoice(1).fading);
    EXPECT_EQ(audio->durationMs(music), 500);
    audio->stop(1);

    const SoundHandle paused = audio->loadStream("audio/tick.wav");
    ASSERT_EQ(audio->play(paused, {.channel = 2, .loops = -1}), 2);
    audio->pause(2);
    audio->finishLoading();
    EXPECT_TRUE(audio->deviceVoice(2).playing);
    EXPECT_TRUE(audio->deviceVoice(2).paused) << "paused before its decode, paused after";
    audio->resume(2);
    EXPECT_FALSE(audio->deviceVoice(2).paused);
    audio->stop(2);

    const SoundHandle stopped = audio->loadStream("audio/pop.wav");
    ASSERT_EQ(audio->play(stopped, {.channel = 3, .loops = -1}), 3);
    audio->stop(3);
    audio->finishLoading();
    EXPECT_FALSE(audio->deviceVoice(3).playing) << "stopped before its decode, nothing starts after";

    const SoundHandle once = audio->loadStream("audio/pop.wav");
    ASSERT_EQ(audio->play(once, {.channel = 4, .loops = 0}), 4);
    EXPECT_TRUE(audio->deviceVoice(4).playing) << "a set number of passes needs the length: decoded at once";
    // One pass lasts 500 ms, so 501 is past the end by the clock, whatever the mixer has played by
    // then.
    clock += 501;
    EXPECT_FALSE(audio->isChannelPlaying(4));
    EXPECT_TRUE(logs.empty());
}

}  // namespace
