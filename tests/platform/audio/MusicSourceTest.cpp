#include "platform/audio/MusicSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Trace.h"
#include "platform/World.h"

namespace vt {
namespace {

TEST(AudioMusicSource, LoopsItsClipFromCreationKeepsAnEarlierMuteAndStopsWhenDestroyed) {
    std::vector<std::string> lines;
    SetTraceSink([&](const TraceLine& l) { lines.push_back(l.Members()); });
    World w;
    Node* node = w.CreateNode("Music");
    auto* source = node->AddComponent<MusicSource>();
    source->clip = ShareClip({"music", std::vector<float>(100, 0.5f), kAudioSampleRate});
    source->volume = 0.5f;
    w.audio.Music().SetMute(true);  // sound was switched off before the music came in
    EXPECT_FALSE(w.audio.Music().IsPlaying());

    w.BuildScene();
    EXPECT_EQ(w.audio.Music().Clip(), source->clip);
    EXPECT_EQ(lines, std::vector<std::string>{R"("ev":"sound","clip":"music")"});
    EXPECT_TRUE(w.audio.Music().Muted());
    w.audio.Music().SetMute(false);
    auto out = w.audio.Render(250);
    EXPECT_FLOAT_EQ(out[2 * 249], 0.25f);  // looped round, at the source's volume

    node->Destroy();
    EXPECT_FALSE(w.audio.Music().IsPlaying());
    SetTraceSink({});
}

}  // namespace
}  // namespace vt
