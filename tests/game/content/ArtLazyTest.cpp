// Pictures are painted on first use: making the art set paints nothing, a headless game that
// draws nothing paints nothing, and a picture is the same bytes whenever and in whatever order
// it is painted, and when painted again after its pixels were dropped.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/GameSession.h"
#include "game/content/Art.h"
#include "game/content/ArtTextures.h"
#include "game/content/ArtUi.h"
#include "platform/render/Texture.h"

using namespace Vantrel;
using namespace Vantrel::content;


TEST(ArtLazy, MakingTheArtPaintsNothingAndSizesAreKnownBeforePainting) {
    const size_t before = vt::Textures::PaintCount();
    const Art a = BuildArt();
    EXPECT_EQ(vt::Textures::PaintCount(), before);
    const auto all = ArtTextures(a);
    EXPECT_GT(all.size(), 100u);
    for (const auto& t : all) {
        EXPECT_GT(t->Width(), 0) << t->name;
        EXPECT_GT(t->Height(), 0) << t->name;
    }
    // Painting one keeps its size.
    const vt::Image& pixels = a.bricks[3]->texture->Pixels();
    EXPECT_EQ(pixels.width, a.bricks[3]->texture->Width());
    EXPECT_EQ(pixels.height, a.bricks[3]->texture->Height());
    EXPECT_EQ(vt::Textures::PaintCount(), before + 1);
}

TEST(ArtLazy, APictureIsTheSameBytesPaintedEarlyLateInAnyOrderOrAgain) {
    const Art early = BuildArt(), late = BuildArt();
    const auto a = ArtTextures(early), b = ArtTextures(late);
    ASSERT_EQ(a.size(), b.size());
    // One set painted in its own order, the other backwards; scenery pieces that share a
    // random stream must not depend on which was painted first.
    for (const auto& t : a) t->Pixels();
    for (size_t i = b.size(); i-- > 0;) b[i]->Pixels();
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->name, b[i]->name);
        EXPECT_TRUE(a[i]->Pixels().pixels == b[i]->Pixels().pixels) << i << " " << a[i]->name;
    }
    // Dropped and painted again.
    for (size_t i = 0; i < a.size(); i += 7) {
        const std::vector<vt::Rgba8> kept = a[i]->Pixels().pixels;
        a[i]->ReleasePixels();
        EXPECT_EQ(a[i]->Painted(), !a[i]->Repaintable()) << a[i]->name;
        EXPECT_TRUE(a[i]->Pixels().pixels == kept) << a[i]->name;
    }
}

TEST(ArtLazy, APicturePaintedAPartAtATimeIsTheSameBytesAsOnePaintedWhole) {
    const Art whole = BuildArt(), parts = BuildArt();
    const auto a = ArtTextures(whole), b = ArtTextures(parts);
    ASSERT_EQ(a.size(), b.size());
    size_t staged = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        int steps = 1;
        while (!b[i]->PaintSome()) ++steps;
        if (steps > 1) ++staged;
        EXPECT_TRUE(a[i]->Pixels().pixels == b[i]->Pixels().pixels) << i << " " << b[i]->name;
    }
    // The bricks and the frosted panes at least share work painted in parts of its own.
    EXPECT_GE(staged, whole.bricks.size() + 3 * whole.palettes.size());
}

TEST(ArtLazy, AHeadlessGameThatDrawsNothingPaintsNothing) {
    // The screens' pictures too: whatever painted them before (another test drawing a screen)
    // is undone first, so that only this game could paint them again.
    const UiArt& ui = GetUiArt();
    std::vector<vt::SpriteRef> pictures{ui.panel, ui.pill, ui.disc, ui.ring, ui.shine, ui.glow, ui.play, ui.replay,
                                        ui.next, ui.close, ui.gear, ui.skins, ui.trophy, ui.star, ui.share, ui.soundOn,
                                        ui.soundOff, ui.vibrateOn, ui.vibrateOff, ui.video, ui.hand, ui.lock, ui.flag};
    pictures.insert(pictures.end(), ui.halfCircles.begin(), ui.halfCircles.end());
    for (const vt::SpriteRef& p : pictures) p->texture->ReleasePixels();
    const size_t before = vt::Textures::PaintCount();
    app::Options o;
    o.headless = true;
    o.autostart = true;
    app::GameSession session(o, vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", 3}}));
    session.Build();
    for (int i = 0; i < 120; ++i) {
        session.Step();
        session.AutostartAfterFrame();
    }
    EXPECT_EQ(vt::Textures::PaintCount(), before);
    for (const vt::SpriteRef& p : pictures) EXPECT_FALSE(p->texture->Painted()) << p->texture->name;
}

TEST(ArtLazy, MakingTheScreensPicturesPaintsNoneOfThem) {
    // A set of its own: the shared one may have been drawn by any test before.
    const UiArt ui = BuildUiArt();
    std::vector<vt::SpriteRef> all = {ui.panel, ui.pill, ui.disc, ui.ring, ui.shine, ui.glow, ui.play,
                                      ui.replay, ui.next, ui.close, ui.gear, ui.skins, ui.trophy, ui.star,
                                      ui.share, ui.soundOn, ui.soundOff, ui.vibrateOn, ui.vibrateOff,
                                      ui.video, ui.hand, ui.lock, ui.flag};
    all.insert(all.end(), ui.halfCircles.begin(), ui.halfCircles.end());
    for (const vt::SpriteRef& s : all) {
        ASSERT_TRUE(s && s->texture);
        EXPECT_FALSE(s->texture->EverPainted()) << s->texture->name;
        EXPECT_TRUE(s->texture->Repaintable()) << s->texture->name;
    }
    // Painted when asked, at the size it was made with.
    EXPECT_EQ(ui.flag->texture->Pixels().width, 96);
    EXPECT_TRUE(ui.flag->texture->EverPainted());
}
