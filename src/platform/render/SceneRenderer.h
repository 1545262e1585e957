// Turns a scene into a draw list, once per frame: every enabled renderer (sprites, lines,
// text, trails, particles) of every active node, seen through the orthographic camera.
// Draw order is (sorting layer, sorting order, scene order), where scene order is the
// depth-first order of nodes and, on one node, the order of its components. A node with an
// enabled sorting group draws its whole subtree as one item at the group's layer and order;
// inside, the same rule applies again. The scene is only read: building a list changes nothing
// but the text meshes' cached layouts.
//
// A build walks only active nodes (through each node's list of active children) and only the
// components that draw (each node's drawables, told apart by their kind), and keeps all its
// working buffers: in steady play it allocates nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Affine2.h"
#include "platform/render/DrawList.h"
#include "platform/render/DrawQueue.h"

namespace vt {

class Camera;
class Font;
class Node;
class TextMesh;
class TrailRenderer;
class World;
struct Affine3;
struct Screen;

// World units (y up) to screen pixels (origin top-left, y down) for an orthographic camera;
// the same mapping as Camera::WorldToScreen.
Affine2 CameraView(const Camera& camera, const Screen& screen);

class SceneRenderer {
public:
    // Text is baked at this pixel height; a line drawn taller than that is magnified.
    static constexpr float kTextPixelHeight = 96;

    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // The font for text meshes. Without one, the game's default font is loaded the first
    // time text is drawn; if that fails, one warning goes to standard error and text is
    // skipped. Loading it up front keeps the load out of the first frame that shows text.
    void SetFont(std::shared_ptr<Font> font);
    const std::shared_ptr<Font>& TextFont();

    // Appends the world's scene and then its screens (the widgets), in world.screen pixels.
    // Sizes `out` and its own buffers first (see Reserve) when the scene may have grown since.
    void Build(World& world, DrawList& out);
    // Gives `out` and this renderer's working buffers the room the most the world can draw at
    // once needs: every renderer and widget of its trees, shown or not, at its fullest (each
    // particle system at its most particles, each trail at its longest, each text at least a
    // line long), and the clones the scene has said it will hold (World::ExpectClones), so that
    // no build grows them. Called by a front end before its first frame; Build calls it again
    // when the world's DrawRoomVersion moves on.
    void Reserve(World& world, DrawList& out);
    // Appends the subtree of `root` (which must be active in its hierarchy to draw) under
    // `view` (world units to target pixels). `time` is the scaled clock trails age by.
    void Build(const Node& root, const Affine2& view, double time, DrawList& out);

    struct Stats {
        int nodes = 0;      // active nodes visited
        int renderers = 0;  // enabled renderers drawn
        int groups = 0;     // sorting groups
    };
    const Stats& LastStats() const { return stats_; }

private:
    void Visit(const Node& node, const Affine3& parentWorld, uint64_t parentStamp);
    void DrawComponents(const Node& node, const Affine3& world);
    void DrawTrail(const TrailRenderer& tr, DrawList& list);
    void DrawText(const TextMesh& tm, const Affine2& xf, DrawList& list);

    DrawQueue queue_;
    std::shared_ptr<Font> font_;
    bool fontTried_ = false;
    Affine2 view_;
    double time_ = 0;
    Stats stats_;
    std::vector<StripPoint> strip_;
    std::vector<Vec2> line_;
    uint64_t reservedAt_ = 0;  // the world's DrawRoomVersion at the last Reserve
    const DrawList* reservedFor_ = nullptr;
};

}  // namespace vt
