#include "game/settings/SoundManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/flow/FlowProbe.h"
#include "platform/audio/MusicSource.h"
#include "game/content/Recipes.h"
#include "platform/audio/Synth.h"

namespace Vantrel {
namespace {

using flowtest::FlowWorld;

// Settings and the sound and vibration managers on a headless world, built from `stored`;
// optionally a ring of only `sources` voices, and the scene's music (a steady 0.3).
struct SoundWorld {
    explicit SoundWorld(vt::Prefs::Map stored = {}, int sources = 0, bool music = false) : f(std::move(stored)) {
        // As with a device open: the effects are synthesised and really heard.
        f.w.audio.SetOutputOpen(true);
        f.Add<Settings>("Settings");
        sound = f.Add<SoundManager>("SoundManager");
        f.Add<VibrationManager>("VibrationManager");
        if (music)
            f.Add<vt::MusicSource>("Music")->clip =
                vt::ShareClip({"music", std::vector<float>(44100, 0.3f), vt::kAudioSampleRate});
        if (sources > 0) sound->as_sources.resize(size_t(sources));
        f.Build();
    }

    vt::Mixer& Mixer() { return f.w.audio; }
    std::vector<std::string> SoundLines() const {
        std::vector<std::string> out;
        for (const auto& l : f.lines)
            if (l.rfind(R"("ev":"sound")", 0) == 0) out.push_back(l);
        return out;
    }
    float MixedPeak(int frames) {
        auto out = Mixer().Render(frames);
        return vt::Synth::Peak(out);
    }

    FlowWorld f;
    SoundManager* sound = nullptr;
};

const std::string kSoundPrefix = R"("ev":"sound","clip":")";
std::string SoundLine(const std::string& clip) { return kSoundPrefix + clip + "\""; }

TEST(SoundManager, EffectsTakeTheSourcesInTurnAndOverlapOnThem) {
    SoundWorld s({}, 3);  // first launch: sound on
    ASSERT_TRUE(SoundManager::isSoundOn());
    for (int i = 0; i < 4; ++i) SoundManager::PlayBreakSound();
    EXPECT_EQ(s.Mixer().GetVoice(0).OneShotCount(), 2);  // sources 0, 1, 2, then 0 again
    EXPECT_EQ(s.Mixer().GetVoice(1).OneShotCount(), 1);
    EXPECT_EQ(s.Mixer().GetVoice(2).OneShotCount(), 1);
    EXPECT_EQ(s.Mixer().GetVoice(3).OneShotCount(), 0);  // not in this ring
    EXPECT_EQ(s.sound->SourceIndex(), 1);
    EXPECT_FLOAT_EQ(s.Mixer().GetVoice(0).Volume(), 0.8f);

    SoundManager::PlayLostSound();  // the next source, at full volume, over the break still on it
    EXPECT_EQ(s.Mixer().GetVoice(1).OneShotCount(), 2);
    EXPECT_FLOAT_EQ(s.Mixer().GetVoice(1).Volume(), 1.0f);

    const auto lines = s.SoundLines();
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[size_t(i)].rfind(kSoundPrefix + "glass_break_", 0), 0u) << lines[size_t(i)];
    EXPECT_EQ(lines[4], SoundLine("lost"));
    EXPECT_GT(s.MixedPeak(4410), 0.2f);  // and it is really heard
}

TEST(SoundManager, EachEffectPlaysItsClipAtItsVolume) {
    struct Case {
        void (*play)();
        const char* clip;
        float volume;
    };
    const Case cases[] = {
        {SoundManager::PlayLostSound, "lost", 1.0f},
        {SoundManager::PlayColorChangeSound, "color_change", 1.0f},
        {SoundManager::PlayButtonSound, "button", 1.0f},
    };
    for (const auto& c : cases) {
        SoundWorld s;
        s.Mixer().GetVoice(0).SetVolume(0.5f);  // whatever the source had before
        c.play();
        EXPECT_EQ(s.SoundLines(), std::vector<std::string>{SoundLine(c.clip)}) << c.clip;
        EXPECT_FLOAT_EQ(s.Mixer().GetVoice(0).Volume(), c.volume) << c.clip;
    }
}

TEST(SoundManager, BreaksDrawTheirClipAtRandomFromAllVariants) {
    SoundWorld s;
    std::set<std::string> heard;
    for (int i = 0; i < 60; ++i) SoundManager::PlayBreakSound();
    for (const auto& l : s.SoundLines()) heard.insert(l);
    std::set<std::string> all;
    for (const auto& clip : s.sound->clip_break) all.insert(SoundLine(clip->name));
    EXPECT_GE(all.size(), 3u);  // several distinct breaks
    EXPECT_EQ(heard, all);
}

TEST(SoundManager, SoundOffDropsEffectsAndMutesTheMusicUntilSwitchedOn) {
    SoundWorld s({{"launched", 1}, {"soundOn", 0}, {"vibrateOn", 1}}, 0, true);
    ASSERT_FALSE(SoundManager::isSoundOn());
    // The music plays as the scene set it up, only muted.
    EXPECT_EQ(s.SoundLines(), std::vector<std::string>{SoundLine("music")});
    EXPECT_TRUE(s.Mixer().Music().Muted());
    s.f.Take();
    SoundManager::PlayBreakSound();
    SoundManager::PlayButtonSound();
    EXPECT_TRUE(s.SoundLines().empty());
    EXPECT_EQ(s.sound->SourceIndex(), 0);  // the ring did not advance
    for (int v = 0; v < s.Mixer().VoiceCount(); ++v) EXPECT_EQ(s.Mixer().GetVoice(v).OneShotCount(), 0);
    EXPECT_EQ(s.MixedPeak(2000), 0.0f);

    Settings::SetSounds(true);
    EXPECT_FALSE(s.Mixer().Music().Muted());  // at once
    EXPECT_EQ(s.f.prefs.GetInt("soundOn"), 1);
    EXPECT_TRUE(s.Mixer().Music().IsPlaying());
    EXPECT_GT(s.MixedPeak(2000), 0.25f);
    SoundManager::PlayButtonSound();
    EXPECT_EQ(s.Mixer().GetVoice(0).OneShotCount(), 1);

    Settings::SetSounds(false);
    EXPECT_TRUE(s.Mixer().Music().Muted());
    EXPECT_TRUE(s.Mixer().Music().IsPlaying());  // muted, not stopped
}

TEST(VibrationManager, PulsesOnlyWhenThePlayerSwitchesVibrationOn) {
    struct Case {
        const char* name;
        vt::Prefs::Map stored;
        bool on;
    };
    const Case cases[] = {
        {"first launch", {}, true},
        {"stored on", {{"launched", 1}, {"vibrateOn", 1}}, true},
        {"stored 2 reads off", {{"launched", 1}, {"vibrateOn", 2}}, false},
    };
    for (const auto& c : cases) {
        SoundWorld s(c.stored);
        EXPECT_EQ(VibrationManager::isOn, c.on) << c.name;
        VibrationManager::BreakVibrate(true);
        VibrationManager::BreakVibrate(false);
        VibrationManager::DyingVibrate();
        EXPECT_TRUE(s.f.services.vibration.records.empty()) << c.name;  // neither loading nor play pulses

        // The menu's order when the player turns the switch on: the pulse, then the store.
        VibrationManager::SettingsVibrate();
        Settings::SetVibrate(true);
        EXPECT_EQ(s.f.services.vibration.records, std::vector<vt::VibrationRecord>{{"pulse"}}) << c.name;
        Settings::SetVibrate(false);
        EXPECT_EQ(s.f.services.vibration.records.size(), 1u) << c.name;
    }
}

TEST(SoundSceneParts, ToggleShowsWaveOrCrossAndAndroidDisablerRemovesItsObject) {
    FlowWorld f;
    bool value = false;
    vt::Event changed;
    auto* toggle = f.Add<SoundToggle>("SoundToggle");
    toggle->obj_wave = f.w.CreateNode("Wave");
    toggle->obj_cross = f.w.CreateNode("Cross");
    toggle->toggle = {[&] { return value; }, &changed};
    auto* disabled = f.w.CreateNode("AndroidOnlyNot");
    disabled->AddComponent<AndroidDisabler>();
    f.Build();
    EXPECT_FALSE(toggle->obj_wave->ActiveSelf());
    EXPECT_TRUE(toggle->obj_cross->ActiveSelf());
    value = true;
    changed.Raise();
    EXPECT_TRUE(toggle->obj_wave->ActiveSelf());
    EXPECT_FALSE(toggle->obj_cross->ActiveSelf());
    EXPECT_FALSE(disabled->ActiveSelf());  // the Android build removes it
}

// Without an audio device (the headless runner) the effects play their silent stand-ins under
// the same names, so the trace reads the same, and nothing is synthesised.
TEST(SoundManager, WithoutADeviceEffectsAreNamedStandInsAndNothingIsSynthesised) {
    // The pending clips are shared by the process: an earlier test in it may have started some.
    std::set<std::string> startedBefore;
    for (const auto& p : Vantrel::Recipes::GameEffectsPending().All())
        if (p->Started()) startedBefore.insert(p->Name());
    FlowWorld f;
    f.Add<Settings>("Settings");
    auto* sound = f.Add<SoundManager>("SoundManager");
    f.Add<VibrationManager>("VibrationManager");
    f.Build();
    for (int i = 0; i < 10; ++i) f.w.Step(1.0 / 60);
    SoundManager::PlayBreakSound();
    SoundManager::PlayLostSound();
    std::vector<std::string> sounds;
    for (const auto& l : f.lines)
        if (l.rfind(R"("ev":"sound")", 0) == 0) sounds.push_back(l);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].rfind(kSoundPrefix + "glass_break_", 0), 0u) << sounds[0];
    EXPECT_EQ(sounds[1], SoundLine("lost"));
    for (const auto& p : Vantrel::Recipes::GameEffectsPending().All())
        if (!startedBefore.count(p->Name())) { EXPECT_FALSE(p->Started()) << p->Name(); }
    EXPECT_EQ(sound->clip_lost, Vantrel::Recipes::GameEffectsPending().lost->StandIn());
}

}  // namespace
}  // namespace Vantrel
