// The panes read against the blocks on every palette: a frame of the real game at a phone's
// 1080 x 1920, its lanes measured where glass meets brick. What tells a safe pane from a block
// at speed is brightness at that edge, so each edge must stand at least 3:1 in luminance.
// With VANTREL_GLASS_SHOTS=DIR the frames measured are written there as glass_<index>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Screenshot.h"
#include "game/content/SceneValues.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "platform/paint/ColorOps.h"
#include "platform/render/Png.h"

namespace Vantrel {
namespace {

struct Edge {
    int lane;
    bool left;
    float contrast;  // the median over the slab's rows
};

// A band's mean luminance on one row, from x0 to x1 (excluded).
float BandLuminance(const vt::Image& img, int y, int x0, int x1) {
    float sum = 0;
    int n = 0;
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x, ++n) sum += vt::Luminance(vt::FromRgba8(img.At(x, y)));
    return n ? sum / float(n) : -1;
}

bool Differs(vt::Rgba8 a, vt::Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
}

// Every edge between a pane and its block on screen, with the contrast of the few pixels on
// either side of it: the pane's rim inside, the brick's face outside. Where the pane's picture
// begins is read from the frame itself, against the same frame drawn without the panes.
std::vector<Edge> MeasureEdges(const vt::World& world, const std::vector<Lane*>& lanes, const vt::Image& img,
                               const vt::Image& bare) {
    const float px = float(img.width) / 1080.0f;  // bands are sized for a 1080-wide screen
    const int rim = std::max(1, int(std::lround(4 * px)));
    const int brick0 = std::max(1, int(std::lround(2 * px))), brick1 = brick0 + std::max(2, int(std::lround(8 * px)));
    const int search = int(std::ceil(6 * px));
    std::vector<Edge> edges;
    for (size_t i = 0; i < lanes.size(); ++i) {
        Glass* glass = lanes[i]->class_break;
        if (!lanes[i]->node()->ActiveInHierarchy() || !glass->node()->ActiveInHierarchy()) continue;
        const vt::Vec3 c = glass->node()->Position();
        const float half = content::kLaneTemplates[size_t(glass->difficulty)].paneWidth / 2;
        const vt::Vec2 topLeft = world.camera.WorldToScreen({c.x - half, c.y + content::kLaneHeight / 2, 0}, world.screen);
        const vt::Vec2 bottomRight = world.camera.WorldToScreen({c.x + half, c.y - content::kLaneHeight / 2, 0}, world.screen);
        // Whole slabs only: the median is over every row of one, lid and face.
        const int y0 = int(topLeft.y) + 2, y1 = int(bottomRight.y) - 2;
        if (y0 < 0 || y1 > img.height) continue;
        for (bool left : {true, false}) {
            const int at = int(std::lround(left ? topLeft.x : bottomRight.x));
            if (at - brick1 - search < 0 || at + brick1 + search >= img.width) continue;  // that edge is off screen
            const int dir = left ? 1 : -1;  // from the brick into the pane
            std::vector<float> rows;
            for (int y = y0; y < y1; ++y) {
                int edge = -1;  // the pane's outermost pixel on this row
                for (int k = -search; k <= search && edge < 0; ++k) {
                    const int x = at + dir * k;
                    if (Differs(img.At(x, y), bare.At(x, y))) edge = x;
                }
                if (edge < 0) continue;
                const int g0 = left ? edge : edge - rim + 1, b0 = left ? edge - brick1 : edge + brick0 + 1;
                rows.push_back(vt::ContrastRatio(BandLuminance(img, y, g0, g0 + rim), BandLuminance(img, y, b0, b0 + brick1 - brick0)));
            }
            if (rows.size() < size_t(y1 - y0) / 2) continue;  // covered (the ball's shadow, an effect)
            std::nth_element(rows.begin(), rows.begin() + long(rows.size() / 2), rows.end());
            edges.push_back({int(i), left, rows[rows.size() / 2]});
        }
    }
    return edges;
}

TEST(GlassLook, GlassAndBrickDifferThreeToOneAtTheirEdgesOnEveryPalette) {
    const char* shotsDir = std::getenv("VANTREL_GLASS_SHOTS");
    for (int palette = 0; palette < 9; ++palette) {
        SCOPED_TRACE(::testing::Message() << "palette " << palette);
        app::Options o;
        o.headless = true;
        o.screenW = 1080;
        o.screenH = 1920;
        vt::Prefs prefs;
        prefs.SetInt("launched", 1);
        prefs.SetInt("tutorialComplete", 1);
        prefs.SetInt("menuColorIndex", palette);
        app::GameSession session(o, std::move(prefs));
        session.Build();
        for (int i = 0; i < 30; ++i) session.Step();
        // Rows two to five of the stack become one lane of each difficulty (the start stack
        // seldom has the harder ones, and never the hardest), in the palette of the rest.
        std::vector<Lane*> lanes = session.scene->lanes->Lanes();
        const float offsets[4] = {-2.0f, 1.5f, -1.0f, 2.5f};
        for (int d = 0; d < 4; ++d) {
            vt::Node* old = lanes[size_t(d) + 1]->node();
            vt::Node* node = session.scene->laneTemplates[size_t(d)]->Instantiate(old->Parent());
            node->localPosition = {offsets[d], old->localPosition.y, 0};
            node->SetActive(true);
            old->SetActive(false);
            lanes[size_t(d) + 1] = node->GetComponent<Lane>();
            lanes[size_t(d) + 1]->SetLaneColors(palette);
        }
        session.Step();
        // The lanes as they stand behind the start menu, without the menu over them.
        for (vt::Node* canvas : session.world.UiRoot().Children()) canvas->SetActive(false);
        app::FrameCapture capture;
        vt::Image img, bare;
        std::string error;
        ASSERT_TRUE(capture.Capture(session.world, img, &error)) << error;
        if (shotsDir) vt::WritePng(img, std::string(shotsDir) + "/glass_" + std::to_string(palette) + ".png");
        for (Lane* lane : lanes) lane->class_break->sr_glass->SetEnabled(false);
        ASSERT_TRUE(capture.Capture(session.world, bare, &error)) << error;

        const std::vector<Edge> edges = MeasureEdges(session.world, lanes, img, bare);
        ASSERT_GE(edges.size(), 10u) << "most of the stack's panes are on screen";
        for (const Edge& e : edges)
            EXPECT_GE(e.contrast, 3.0f) << "lane " << e.lane << (e.left ? ", left" : ", right") << " edge";
    }
}

}  // namespace
}  // namespace Vantrel
