/*
 * Writes clips to disk and reads the raw bytes back, so the header fields and 16-bit samples are
 * checked without relying on a WAV reader. The failure cases check the returned result, the error
 * text and that no file remains.
 */
#include "platform/audio/Wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vt {
namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
    // The top byte is widened to unsigned first, because shifting it as an int could reach the
    // sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

int16_t Le16(const std::vector<unsigned char>& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

TEST(AudioWav, WritesAPlayablePcmFile) {
    const auto path = (std::filesystem::temp_directory_path() / "vt_audio_wav_test.wav").string();
    AudioClip clip{"t", {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f}, kAudioSampleRate};
    ASSERT_TRUE(WriteWav(path, clip));
    auto b = ReadAll(path);
    ASSERT_EQ(b.size(), 44u + 2 * clip.samples.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    // The RIFF size leaves out its own first eight bytes: six samples make a 56-byte file, so the
    // field holds 48.
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 24), 44100u);
    EXPECT_EQ(Le32(b, 40), 2 * clip.samples.size());
    const int16_t expected[] = {0, 16384, -16384, 32767, -32767, 32767};  // clamped
    // Half scale falls between two integers (16383.5), so a difference of 1 accepts either
    // rounding.
    for (size_t i = 0; i < clip.samples.size(); ++i) EXPECT_NEAR(Le16(b, 44 + 2 * i), expected[i], 1) << i;
    std::remove(path.c_str());
}

TEST(AudioWav, FailsWithAOneLineReasonAndLeavesNothingBehind) {
    std::string error;
    const std::string path = "/nonexistent-dir/x.wav";
    AudioClip clip{"t", {0.1f}, kAudioSampleRate};
    EXPECT_FALSE(WriteWav(path, clip, &error));
    EXPECT_NE(error.find("/nonexistent-dir"), std::string::npos);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(WriteWav("/tmp/never.wav", clip.samples.data(), 1, 0, 44100, &error));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never.wav"));
}

}  // namespace
}  // namespace vt
