#include "platform/audio/PendingClip.h"

#include <gtest/gtest.h>

namespace {

using vt::AudioClip;
using vt::PendingClip;

struct Elsewhere {
    Elsewhere() { PendingClip::SetMadeElsewhere(true); }
    ~Elsewhere() { PendingClip::SetMadeElsewhere(false); }
};

// A browser's worker makes the clips: starting one must not synthesise it on the game's thread.
TEST(AudioPendingClip, MadeElsewhereWaitsForWhatIsHandedInAndMakesOnlyWhatIsOwedNow) {
    Elsewhere elsewhere;
    int made = 0;
    auto make = [&made] {
        ++made;
        return AudioClip{"", std::vector<float>(10, 0.5f)};
    };
    PendingClip music("music", make);
    music.Start();
    EXPECT_TRUE(music.Started());
    EXPECT_EQ(music.TryGet(), nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(music.Provide({"music", std::vector<float>(3, 0.25f)}));
    ASSERT_NE(music.TryGet(), nullptr);
    EXPECT_EQ(music.TryGet()->Frames(), 3);
    EXPECT_FALSE(music.Provide({"music", std::vector<float>(4, 0.25f)})) << "the first clip handed in stays";
    EXPECT_EQ(music.Get()->Frames(), 3);
    EXPECT_EQ(made, 0);

    // An effect played before its clip came is made at once, and a late delivery is ignored.
    PendingClip click("button", make);
    click.Start();
    ASSERT_NE(click.Get(), nullptr);
    EXPECT_EQ(click.Get()->Frames(), 10);
    EXPECT_EQ(click.Get()->name, "button");
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(click.Provide({"button", std::vector<float>(3, 0.25f)}));
}

}  // namespace
