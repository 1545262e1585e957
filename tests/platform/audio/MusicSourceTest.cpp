#include "platform/audio/MusicSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Trace.h"
#include "platform/scene/World.h"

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


// A pending clip: it starts at once under its name (one trace line, as a made clip would give),
// is made only while an audio device is open or when asked, and is swapped in once made.
TEST(AudioMusicSource, APendingClipIsNamedAtOnceMadeOnlyForAnOutputAndSwappedInSilently) {
    std::vector<std::string> lines;
    SetTraceSink([&](const TraceLine& l) { lines.push_back(l.Members()); });
    int made = 0;
    auto make = [&made] {
        ++made;
        return AudioClip{"music", std::vector<float>(100, 0.5f), kAudioSampleRate};
    };
    {  // No device: a stand-in under the name, nothing made however long it runs.
        World w;
        auto* source = w.CreateNode("Music")->AddComponent<MusicSource>();
        source->pending = std::make_shared<PendingClip>("music", make);
        w.BuildScene();
        for (int i = 0; i < 30; ++i) w.Step(1.0 / 60);
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(source->Waiting());
        EXPECT_EQ(w.audio.Music().Clip(), source->pending->StandIn());
        EXPECT_EQ(w.audio.Music().Clip()->name, "music");
        EXPECT_EQ(lines, std::vector<std::string>{R"("ev":"sound","clip":"music")"});
    }
    lines.clear();
    for (bool device : {true, false}) {
        World w;
        if (device) w.audio.SetOutputOpen(true);
        auto* source = w.CreateNode("Music")->AddComponent<MusicSource>();
        source->pending = std::make_shared<PendingClip>("music", make);
        source->makeWithoutOutput = !device;
        source->volume = 0.5f;
        w.BuildScene();
        for (int i = 0; i < 600 && source->Waiting(); ++i) {
            w.Step(1.0 / 60);
            if (source->Waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(source->Waiting());
        ASSERT_TRUE(source->clip);
        EXPECT_EQ(w.audio.Music().Clip(), source->clip);
        EXPECT_EQ(source->clip->Frames(), 100);
        auto out = w.audio.Render(250);
        EXPECT_FLOAT_EQ(out[2 * 249], 0.25f);  // the made clip, looped, at the source's volume
        EXPECT_EQ(lines, std::vector<std::string>{R"("ev":"sound","clip":"music")"}) << "swapping in announces nothing";
        lines.clear();
    }
    EXPECT_EQ(made, 2);
    SetTraceSink({});
}

}  // namespace
}  // namespace vt
