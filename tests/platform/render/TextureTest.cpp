// Painting ahead: the oldest picture never painted comes first, each one once, and pictures
// made from pixels, already painted, or painted and since dropped are never handed out again.
#include "platform/render/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(TexturePaintAhead, HandsOutEachNeverPaintedPictureOnceOldestFirst) {
    std::vector<int> paints(4, 0);
    auto lazy = [&](int i) {
        return Textures::CreateLazy(2, 2, [&paints, i](Image& img) {
            ++paints[size_t(i)];
            img.pixels[0] = {uint8_t(i), 0, 0, 255};
        });
    };
    const TextureRef a = lazy(0);
    const TextureRef fromPixels = Textures::Create(Image(2, 2, Rgba8{1, 2, 3, 4}));
    const TextureRef b = lazy(1), c = lazy(2), d = lazy(3);
    c->Pixels();  // drawn already
    d->Pixels();
    d->ReleasePixels();  // drawn, uploaded and dropped: not to be painted again ahead of use
    EXPECT_TRUE(d->EverPainted());
    EXPECT_FALSE(d->Painted());

    // Other pictures of the process (none in a test of its own) are drained along the way.
    std::vector<TextureId> order;
    for (int guard = 0; guard < 10000; ++guard) {
        const TextureRef next = Textures::OldestUnpainted();
        if (!next) break;
        EXPECT_NE(next->id, fromPixels->id);
        order.push_back(next->id);
        next->Pixels();
        next->ReleasePixels();
    }
    std::vector<TextureId> ours;
    for (TextureId id : order)
        if (id == a->id || id == b->id || id == c->id || id == d->id) ours.push_back(id);
    EXPECT_EQ(ours, (std::vector<TextureId>{a->id, b->id}));
    EXPECT_EQ(paints, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Textures::OldestUnpainted(), nullptr);
}

TEST(TexturePaintSome, RunsEachPreludeOnceInItsOwnPartBeforeThePainting) {
    std::vector<std::string> done;
    const TextureRef t = Textures::CreateLazy(
        2, 1,
        [&done](Image& img) {
            done.push_back("paint");
            img.pixels[1] = {9, 8, 7, 255};
        },
        "staged", true, {[&done] { done.push_back("first"); }, [&done] { done.push_back("second"); }});
    EXPECT_FALSE(t->PaintSome());
    EXPECT_FALSE(t->Painted());
    EXPECT_FALSE(t->PaintSome());
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(t->PaintSome());
    EXPECT_TRUE(t->Painted());
    EXPECT_EQ(t->Pixels().pixels[1], (Rgba8{9, 8, 7, 255}));
    EXPECT_TRUE(t->PaintSome()) << "painted already: nothing more to do";
    // Dropped, it is painted again at once: the preludes' work is kept wherever they keep it.
    t->ReleasePixels();
    EXPECT_TRUE(t->PaintSome());
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second", "paint", "paint"}));

    // Painted whole first, its preludes are never run by the painting itself.
    done.clear();
    const TextureRef whole = Textures::CreateLazy(
        1, 1, [&done](Image&) { done.push_back("paint"); }, "whole", true, {[&done] { done.push_back("first"); }});
    whole->Pixels();
    EXPECT_TRUE(whole->PaintSome());
    EXPECT_EQ(done, (std::vector<std::string>{"paint"}));
}

}  // namespace
}  // namespace vt
