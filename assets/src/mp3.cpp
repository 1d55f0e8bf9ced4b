/*
 * Encodes mono float samples into a constant bit rate MP3 held in memory. The encoder is
 * configured, fed in chunks, flushed, and only then asked for the info tag that replaces the start
 * of the output. Failed setup, encoding or flushing throws, and the unique_ptr closes the encoder
 * on those paths too.
 */
#include "mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace assetgen {

namespace {

struct LameDeleter {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};

}  // namespace

std::vector<std::uint8_t> encodeMp3(const Samples& samples, int kbps) {
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) throw std::runtime_error("lame: out of memory");
    lame_global_flags* g = lame.get();
    lame_set_in_samplerate(g, kSampleRate);
    lame_set_out_samplerate(g, kSampleRate);
    lame_set_num_channels(g, 1);
    lame_set_mode(g, MONO);
    lame_set_brate(g, kbps);
    lame_set_VBR(g, vbr_off);
    lame_set_quality(g, 2);
    lame_set_bWriteVbrTag(g, 1);
    if (lame_init_params(g) < 0) throw std::runtime_error("lame: bad parameters");

    std::vector<std::uint8_t> out;
    std::vector<unsigned char> buffer;
    const std::size_t chunk = 8192;
    // Empty input skips the loop but still goes through the flush and the tag.
    for (std::size_t pos = 0; pos < samples.size(); pos += chunk) {
        const int n = static_cast<int>(std::min(chunk, samples.size() - pos));
        // This is LAME's worst case for n samples: a full chunk of 8192 gets 17440 bytes.
        buffer.resize(static_cast<std::size_t>(1.25 * n + 7200));
        const int written = lame_encode_buffer_ieee_float(g, samples.data() + pos, samples.data() + pos, n,
                                                          buffer.data(), static_cast<int>(buffer.size()));
        if (written < 0) throw std::runtime_error("lame: encoding failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    // The encoder still holds buffered samples; without the flush the end of the sound would be
    // lost.
    buffer.resize(7200);
    const int tail = lame_encode_flush(g, buffer.data(), static_cast<int>(buffer.size()));
    if (tail < 0) throw std::runtime_error("lame: flush failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + tail);

    // The first frame was reserved for the info tag; fill it in now that the totals are known.
    std::vector<unsigned char> tag(2880);
    const std::size_t tagSize = lame_get_lametag_frame(g, tag.data(), tag.size());
    // Overwrites the reserved frame without inserting bytes, so the later frames keep their
    // positions.
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag.data(), tagSize);
    return out;
}

}  // namespace assetgen
