/*
 * Turns a sound file into one Pcm: the bytes are read whole, the header picks a decoder, the
 * decoder produces 16-bit samples at the file's own rate, and toMixRate() brings those to the
 * mixer's rate and at most two channels. A step that fails returns false with its reason in error,
 * and decodeSoundFile() turns that into nullptr. Anything without a WAV header goes to the MP3
 * decoder, which therefore also has to turn away files that are no sound at all.
 */
#include "engine/audio/sound_file.h"

#include <SDL.h>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Far larger than any sound of the game; a file or a decode this big is not one of ours.
constexpr off_t MAX_SOUND_FILE = 64ll << 20;
// Counted in frames, not samples: 44100 * 1200 = 52,920,000, whatever the channel count.
constexpr std::size_t MAX_SOUND_FRAMES = std::size_t(kMixRate) * 60 * 20;  // 20 minutes

// The whole file, read only when it is a regular file: a FIFO would block for ever.
bool readWhole(const std::filesystem::path& file, std::vector<unsigned char>& bytes, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not the path, so the file examined is the one that
    // is read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (st.st_size > MAX_SOUND_FILE) {
        error = "larger than 64 MiB";
    } else {
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            // read() may return less than asked, so the loop goes on from where it stopped. A
            // signal is retried; an error or an early end of file leaves got short, which is
            // reported below.
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        if (got != bytes.size()) error = "cannot read it";
    }
    ::close(fd);
    // Success is judged by the error text alone, so the caller must pass in an empty string.
    return error.empty();
}

// Samples of `channels` at `rate` brought to the mixer's rate, with more than two channels
// folded to two; SDL's own converter does it.
bool toMixRate(std::vector<std::int16_t>& samples, int& channels, int rate, std::string& error) {
    const int outChannels = std::min(channels, 2);
    // Mono or stereo already at the mixer's rate is left untouched, with no copy made.
    if (rate == kMixRate && outChannels == channels) return true;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_S16SYS, Uint8(channels), rate, AUDIO_S16SYS, Uint8(outChannels), kMixRate);
    if (!stream) {
        error = SDL_GetError();
        return false;
    }
    // The converter can hold back the last samples while it waits for more input; the flush
    // releases them, and without it the end of the sound could be cut off.
    const bool put = SDL_AudioStreamPut(stream, samples.data(), int(samples.size() * 2)) == 0 &&
                     SDL_AudioStreamFlush(stream) == 0;
    std::vector<std::int16_t> out;
    if (put) {
        // SDL counts in bytes here, two to a sample.
        out.resize(std::size_t(SDL_AudioStreamAvailable(stream)) / 2);
        const int got = SDL_AudioStreamGet(stream, out.data(), int(out.size() * 2));
        out.resize(got > 0 ? std::size_t(got) / 2 : 0);
    } else {
        error = SDL_GetError();
    }
    SDL_FreeAudioStream(stream);
    if (!put) return false;
    samples = std::move(out);
    channels = outChannels;
    return true;
}

bool decodeWav(const std::vector<unsigned char>& bytes, Pcm& pcm, std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 has SDL close rw whether or not the load succeeds, so no path here frees it.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) {
        error = SDL_GetError();
        return false;
    }
    // Whatever the file's sample format, 16-bit at its own rate first.
    SDL_AudioCVT cvt;
    // Channels and rate are the same on both sides, so only the sample format changes. The result
    // is negative on error, 0 when the data is already right and 1 when a conversion must run.
    int rc = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                               spec.freq);
    if (rc < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, and 8-bit samples grow when they become 16-bit. The buffer must
    // therefore hold the source length times len_mult, not just the source.
    std::vector<Uint8> work(std::size_t(length) * std::size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), data, length);
    SDL_FreeWAV(data);
    std::size_t outBytes = length;
    if (rc == 1) {
        cvt.buf = work.data();
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) != 0) {
            error = SDL_GetError();
            return false;
        }
        outBytes = std::size_t(cvt.len_cvt);
    }
    pcm.channels = spec.channels;
    // The division drops an odd trailing byte, and the copy below uses the rounded size.
    pcm.samples.resize(outBytes / 2);
    std::memcpy(pcm.samples.data(), work.data(), pcm.samples.size() * 2);
    return toMixRate(pcm.samples, pcm.channels, spec.freq, error);
}

// Lets the unique_ptr release the decoder on every early return.
struct Mpg123Free {
    void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

bool decodeMp3(const std::vector<unsigned char>& bytes, Pcm& pcm, std::string& error) {
    static const bool initialised = mpg123_init() == MPG123_OK;  // a no-op on newer libraries
    if (!initialised) {
        error = "the MP3 decoder would not start";
        return false;
    }
    int rc = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Free> h(mpg123_new(nullptr, &rc));
    if (!h) {
        error = mpg123_plain_strerror(rc);
        return false;
    }
    // Quiet: a damaged file is our log line, not the decoder's chatter on standard error.
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats, then allows only signed 16-bit at each rate the library lists.
    // The decoded bytes can then be copied straight into int16 samples, and resampling is left to
    // toMixRate().
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(h.get()) != MPG123_OK ||
        mpg123_feed(h.get(), bytes.data(), bytes.size()) != MPG123_OK) {
        error = mpg123_strerror(h.get());
        return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<std::int16_t> samples;
    std::vector<unsigned char> chunk(1 << 16);
    for (;;) {
        std::size_t done = 0;
        rc = mpg123_read(h.get(), chunk.data(), chunk.size(), &done);
        // The format is announced before the first samples, so channels is set by the time there
        // is anything to store.
        if (rc == MPG123_NEW_FORMAT) {
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            continue;
        }
        // Samples are stored before rc is examined because the read that reports the end may still
        // deliver some.
        if (done > 0 && channels > 0) {
            const std::size_t at = samples.size();
            samples.resize(at + done / 2);
            std::memcpy(samples.data() + at, chunk.data(), done / 2 * 2);
            // Checked after each chunk of 64 KiB, so a small file that decodes to something huge
            // is stopped soon after it passes the limit.
            if (samples.size() / std::size_t(channels) > MAX_SOUND_FRAMES) {
                error = "longer than 20 minutes";
                return false;
            }
        }
        if (rc == MPG123_OK) continue;
        // The whole file was fed: needing more is its end.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        error = mpg123_strerror(h.get());
        return false;
    }
    // Data with no MPEG frames can reach the end without a decoder error; having no samples is
    // what gives it away.
    if (channels < 1 || samples.empty()) {
        error = "no MPEG audio in it";
        return false;
    }
    pcm.channels = channels;
    pcm.samples = std::move(samples);
    return toMixRate(pcm.samples, pcm.channels, int(rate), error);
}

}  // namespace

std::shared_ptr<const Pcm> decodeSoundFile(const std::filesystem::path& file, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!readWhole(file, bytes, error)) return nullptr;
    auto pcm = std::make_shared<Pcm>();
    // A RIFF file has its tag in bytes 0 to 3, a size in 4 to 7 and the form type in 8 to 11, so
    // twelve bytes must be present before comparing.
    const bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                     std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    if (!(wav ? decodeWav(bytes, *pcm, error) : decodeMp3(bytes, *pcm, error))) return nullptr;
    return pcm;
}

}  // namespace engine
