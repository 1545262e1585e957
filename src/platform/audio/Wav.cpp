/*
 * Saves float samples as a 16-bit PCM WAV file. The arguments are checked first, then header and
 * samples are assembled in memory, so the disk is touched only once the whole file is ready. The
 * clip overload passes its samples on as one channel, and failures go through Fail, which returns
 * false and fills in the message if the caller wants one.
 */
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vt {

namespace {

// Low byte first, as WAV requires; the shifts give this order on any host.
void Put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool WriteWav(const std::string& path, const float* samples, int frames, int channels, int sampleRate,
              std::string* error) {
    if (channels < 1 || channels > 8) return Fail(error, "WriteWav: unsupported channel count " + std::to_string(channels));
    if (sampleRate <= 0) return Fail(error, "WriteWav: bad sample rate " + std::to_string(sampleRate));
    if (frames < 0 || (frames > 0 && !samples)) return Fail(error, "WriteWav: no samples to write");
    const uint64_t dataBytes = static_cast<uint64_t>(frames) * channels * 2;
    // The margin below 2^32 leaves room for the 36 header bytes added to the RIFF size.
    if (dataBytes > 0xFFFFFF00u) return Fail(error, "WriteWav: too long for a WAV file");

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    PutTag(bytes, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 is 36.
    Put32(bytes, static_cast<uint32_t>(36 + dataBytes));
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put32(bytes, 16);
    Put16(bytes, 1);  // integer PCM
    Put16(bytes, channels);
    Put32(bytes, sampleRate);
    Put32(bytes, sampleRate * channels * 2);
    Put16(bytes, channels * 2);
    Put16(bytes, 16);
    PutTag(bytes, "data");
    Put32(bytes, static_cast<uint32_t>(dataBytes));
    const size_t count = static_cast<size_t>(frames) * channels;
    for (size_t i = 0; i < count; ++i) {
        // NaN and infinities become silence. Scaling by 32767 maps -1 and 1 to -32767 and 32767,
        // so both fit in 16 bits.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        Put16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
    }

    // Written beside the target and renamed over it, so a failed write never leaves a
    // half file where a good one was.
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return Fail(error, "WriteWav: cannot open " + temp + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered data and can fail too. fclose comes first in the expression so that
    // it runs even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return Fail(error, "WriteWav: cannot write " + path);
    }
    return true;
}

bool WriteWav(const std::string& path, const AudioClip& clip, std::string* error) {
    return WriteWav(path, clip.samples.data(), clip.Frames(), 1, clip.sampleRate, error);
}

}  // namespace vt
