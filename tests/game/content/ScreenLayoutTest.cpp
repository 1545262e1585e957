// How the scene meets the screen: the praise words read on every palette, and on a screen
// wider than a phone's (3:4 tablets) the brick rows and the side scenery reach its real edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/backgrounds/Backgrounds.h"
#include "game/content/ArtParts.h"
#include "game/content/GameScene.h"
#include "game/content/SceneParts.h"
#include "game/content/SceneValues.h"
#include "platform/paint/ColorOps.h"
#include "platform/render/Rasterise.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"

namespace {

using namespace Vantrel;
using vt::Color;
using vt::Rgba8;

float Contrast(Rgba8 a, Rgba8 b) { return vt::ContrastRatio(vt::FromRgba8(a), vt::FromRgba8(b)); }

TEST(PraiseLook, ReadsAtFourAndAHalfToOneOnEveryPalette) {
    // The word as the game draws it (its size, at a phone's 76.8 pixels per unit) over each
    // palette's sky (top and bottom) and bricks. What the eye reads is the fill against what
    // touches it: the pixels just outside the strokes.
    const content::TextLook look = content::PraiseLook();
    const Rgba8 fill = vt::ToRgba8(look.fill);
    for (const content::Palette& pal : content::artparts::MakePalettes()) {
        for (Color behind : {pal.backdropTop, pal.backdropBottom, pal.brick}) {
            SCOPED_TRACE(std::string(pal.name));
            vt::World w;
            w.screen = {420, 140};
            w.camera.orthographicSize = 140 / (2 * 76.8f);
            auto* text = w.CreateNode("praise")->AddComponent<vt::TextMesh>();
            text->text = "WELL DONE";
            content::ApplyLook(text, look, 1);
            w.BuildScene();
            vt::SceneRenderer renderer;
            vt::DrawList list;
            renderer.Build(w, list);
            const Rgba8 bg = vt::ToRgba8(behind.WithAlpha(1));
            vt::Image img(w.screen.width, w.screen.height, bg);
            vt::RasteriseDrawList(list, img);

            auto isFill = [&](int x, int y) {
                Rgba8 p = img.At(x, y);
                return std::abs(p.r - fill.r) <= 6 && std::abs(p.g - fill.g) <= 6 && std::abs(p.b - fill.b) <= 6;
            };
            int fills = 0;
            std::vector<float> ring;  // contrast of each pixel two or three pixels off a stroke
            for (int y = 3; y < img.height - 3; ++y)
                for (int x = 3; x < img.width - 3; ++x) {
                    if (isFill(x, y)) {
                        ++fills;
                        continue;
                    }
                    int nearest = 99;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            if (isFill(x + dx, y + dy)) nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
                    if (nearest == 2 || nearest == 3) ring.push_back(Contrast(fill, img.At(x, y)));
                }
            ASSERT_GT(fills, 500) << "the word's strokes are drawn in its fill";
            ASSERT_GT(ring.size(), 500u);
            std::sort(ring.begin(), ring.end());
            EXPECT_GE(ring[ring.size() / 10], 4.5f) << "nine in ten pixels around the strokes contrast at 4.5:1";
        }
    }
}

// The sprite renderer of the child `name` of a lane template.
vt::SpriteRenderer* BlockSprite(vt::Node* lane, const char* name) {
    vt::Node* n = lane->Find(name);
    return n ? n->GetComponent<vt::SpriteRenderer>() : nullptr;
}

TEST(ScreenLayout, BrickRowsAndSideSceneryReachTheRealScreenEdges) {
    for (vt::Screen screen : {vt::Screen{1080, 1920}, vt::Screen{1536, 2048}, vt::Screen{1200, 1600}, vt::Screen{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        vt::World w;
        w.screen = screen;
        content::GameScene scene(w);
        const float edge = content::ViewHalfWidth(w);
        ASSERT_GT(edge, 5.0f);
        // From either end of the offsets a lane can have, both blocks of every lane reach past
        // the screen's edges, and their bricks are drawn at their painted size (not stretched).
        for (vt::Node* lane : scene.laneTemplates) {
            auto* left = BlockSprite(lane, "BlockLeft");
            auto* right = BlockSprite(lane, "BlockRight");
            ASSERT_TRUE(left && right && left->sprite);
            EXPECT_NEAR(left->size.x, left->sprite->Size().x, 0.02f);
            for (float offset : {-content::kLaneOffsetRange, content::kLaneOffsetRange}) {
                const float leftEnd = offset + left->node()->localPosition.x - left->size.x / 2;
                const float rightEnd = offset + right->node()->localPosition.x + right->size.x / 2;
                EXPECT_LT(leftEnd, -edge) << lane->name << " at " << offset;
                EXPECT_GT(rightEnd, edge) << lane->name << " at " << offset;
            }
        }
        // Side scenery frames the screen: every side item straddles its own edge, and near
        // bridges span the view.
        int sides = 0, bridges = 0;
        for (Background* bg : scene.backgrounds) {
            std::vector<vt::SpriteRenderer*> sprites;
            bg->node()->GetComponentsInChildren(sprites, true);
            for (vt::SpriteRenderer* sr : sprites) {
                const std::string& name = sr->node()->name;
                const float x = sr->node()->Position().x, half = sr->size.x * sr->node()->LossyScale().x / 2;
                if (name.rfind("Left_", 0) == 0) {
                    ++sides;
                    EXPECT_TRUE(x - half < -edge && x + half > -edge) << name << " at " << x;
                } else if (name.rfind("Right_", 0) == 0) {
                    ++sides;
                    EXPECT_TRUE(x - half < edge && x + half > edge) << name << " at " << x;
                } else if (name == "Bridge" && sr->sortingOrder > -850) {
                    ++bridges;
                    EXPECT_TRUE(x - half < -edge && x + half > edge) << "near bridge from " << x - half << " to " << x + half;
                }
            }
        }
        EXPECT_GT(sides, 20);
        EXPECT_GT(bridges, 0);
    }
}

}  // namespace
