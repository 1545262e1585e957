// What the scene draws with: sprite renderers with per-instance or shared materials, sorting
// groups, line and trail renderers, world-space text and particle systems. These hold state
// and simulate; SceneRenderer (platform/render) turns them into draw lists. Everything draws
// by (sorting layer, sorting order, scene order); a sorting group draws its subtree as one unit.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Function.h"
#include "platform/core/Gradient.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Scene.h"

namespace vt {

// A material's few named properties of one type, in the order first set. A flat list: a
// recycled clone copies its template's into the memory it already has, where a map would free
// and allocate a node per property.
template <class T>
class MaterialProperties {
public:
    void Set(std::string_view name, T value) {
        for (auto& [n, v] : items_)
            if (n == name) {
                v = std::move(value);
                return;
            }
        items_.emplace_back(std::string(name), std::move(value));
    }
    const T* Find(std::string_view name) const {
        for (const auto& [n, v] : items_)
            if (n == name) return &v;
        return nullptr;
    }
    bool empty() const { return items_.empty(); }

private:
    std::vector<std::pair<std::string, T>> items_;
};

// Named properties of a material. The sprite drawing reads "_Fill" (0..1, the share of the
// sprite drawn, 1 when absent; which share is `fillDirection`), "_MainTex" (replaces the
// sprite's texture, same layout) and `color`, which tints everything drawn with it.
struct Material {
    MaterialProperties<float> floats;
    MaterialProperties<TextureRef> textures;
    Color color = Color::White();
    bool additive = false;
    FillDirection fillDirection = FillDirection::BottomUp;

    void SetFloat(std::string_view name, float v) { floats.Set(name, v); }
    float GetFloat(std::string_view name, float def = 0) const {
        const float* v = floats.Find(name);
        return v ? *v : def;
    }
    void SetTexture(std::string_view name, TextureRef t) { textures.Set(name, std::move(t)); }
    TextureRef GetTexture(std::string_view name) const {
        const TextureRef* t = textures.Find(name);
        return t ? *t : nullptr;
    }
};

class SpriteRenderer : public Cloneable<SpriteRenderer> {
public:
    VT_KIND(SpriteRenderer, Component)
    SpriteRenderer() : Cloneable(DrawKind::Sprite) {}
    SpriteRef sprite;
    Color color = Color::White();
    // The renderer's own material, unless `sharedMaterial` is set: then that one, which many
    // renderers (and their clones) use at once, so one change recolours them all.
    Material material;
    std::shared_ptr<Material> sharedMaterial;
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool flipX = false;  // mirrored about the pivot
    // Local size override; zero means the sprite's own size.
    Vec2 size;

    const Material& DrawnMaterial() const { return sharedMaterial ? *sharedMaterial : material; }
};

// Draws its subtree as one unit at its own order: everything under it sorts together.
class SortingGroup : public Cloneable<SortingGroup> {
public:
    VT_KIND(SortingGroup, Component)
    SortingGroup() : Cloneable(DrawKind::SortingGroup) {}
    int sortingLayer = 0;
    int sortingOrder = 0;
};

class LineRenderer : public Cloneable<LineRenderer> {
public:
    LineRenderer() : Cloneable(DrawKind::Line) {}
    std::vector<Vec3> points;  // local to the node
    Color startColor = Color::White();
    Color endColor = Color::White();
    float width = 0.1f;  // world units, across the line
    int sortingLayer = 0;
    int sortingOrder = 0;
};

class TextMesh : public Cloneable<TextMesh> {
public:
    enum class Align { Left, Center, Right };
    // Which height of the text sits at the node's origin.
    enum class Anchor { Upper, Middle, Lower };
    TextMesh() : Cloneable(DrawKind::Text) {}
    std::string text;
    Color color = Color::White();
    float characterSize = 1;  // local height of a line
    Align alignment = Align::Center;
    Anchor anchor = Anchor::Middle;
    int sortingLayer = 0;
    int sortingOrder = 0;
    // A rim of this colour around every stroke, `outlineWidth` local units thick, so that the
    // text reads over backgrounds of its own lightness; it fades out with the text's alpha,
    // a little ahead of it.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;

    // The glyph layout the renderer made for `text`, kept until the text, the font or the
    // alignment changes: words stay the same for many frames.
    struct LayoutCache {
        std::string text;
        const void* font = nullptr;
        Align alignment = Align::Center;
        Anchor anchor = Anchor::Middle;
        std::vector<GlyphQuad> quads;  // at one layout unit per baked pixel
    };
    mutable LayoutCache layout;
    // Room for a line of text when the scene is built, as a screen's text has (words and
    // scores are set in play).
    static constexpr size_t kReservedGlyphs = 32;
    size_t ReservedGlyphs() const { return std::max(text.size(), kReservedGlyphs); }
    void ReserveMemory() override {
        layout.text.reserve(ReservedGlyphs());
        layout.quads.reserve(ReservedGlyphs());
    }
};

class TrailRenderer : public Cloneable<TrailRenderer> {
public:
    TrailRenderer() : Cloneable(DrawKind::Trail) {}
    float time = 0.3f;        // seconds a point lives
    float width = 0.5f;
    bool emitting = true;
    Gradient colorGradient;
    vt::Function<float(float)> widthCurve;  // size over life, 0 = newest
    int sortingLayer = 0;
    int sortingOrder = 0;
    float minVertexDistance = 0.05f;

    struct Point {
        Vec3 position;
        double born;
    };
    const std::vector<Point>& Points() const { return points_; }
    void Clear() { points_.clear(); }
    // A point a frame at most, each living `time`: room for a trail's whole life at up to
    // kFramesPerSecond (a faster display grows it once).
    static constexpr float kFramesPerSecond = 120;
    void ReserveMemory() override { points_.reserve(size_t(std::max(0.0f, time) * kFramesPerSecond) + 2); }

protected:
    void LateUpdate() override;

private:
    std::vector<Point> points_;
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float rotation = 0;
    float angularVelocity = 0;
    float startSize = 1;
    float startLifetime = 1;
    float remainingLifetime = 1;
    Color startColor = Color::White();
};

class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    VT_KIND(ParticleSystem, Component)
    ParticleSystem() : Cloneable(DrawKind::Particles) {}
    // Main module.
    float duration = 1;
    bool looping = false;
    bool playOnAwake = false;
    bool worldSpace = false;
    float startLifetimeMin = 1, startLifetimeMax = 1;
    float startSpeedMin = 1, startSpeedMax = 1;
    float startSizeMin = 0.2f, startSizeMax = 0.2f;
    float startRotationMax = 0;  // degrees, drawn in [-max, max]
    float angularSpeedMax = 0;
    Color startColor = Color::White();
    float gravity = 0;  // world units per second squared, downward
    float drag = 0;     // velocity damping per second
    int maxParticles = 200;
    // Emission.
    float rateOverTime = 0;
    int burstCount = 0;  // emitted at once on Play
    // Shape: a disc of this radius, or a box of this size when boxSize is non-zero.
    float shapeRadius = 0;
    Vec2 boxSize;
    float spreadDegrees = 360;  // emission directions around +y
    // Over life (t: 0 born, 1 dead).
    vt::Function<float(float)> sizeOverLife;
    vt::Function<float(float)> alphaOverLife;
    // Look: a quad per particle, startSize high, showing the shared material's "_MainTex",
    // else `texture`, else `sprite`; tinted by the particle's colour and the material's.
    TextureRef texture;
    SpriteRef sprite;
    std::shared_ptr<Material> sharedMaterial;
    bool additive = false;
    int sortingLayer = 0;
    int sortingOrder = 0;

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    int ParticleCount() const { return int(particles_.size()); }
    int GetParticles(std::vector<Particle>& out) const;
    void SetParticles(const std::vector<Particle>& in, int count);
    const std::vector<Particle>& Particles() const { return particles_; }
    void ReserveMemory() override { particles_.reserve(size_t(std::max(0, maxParticles))); }

protected:
    void OnEnable() override;
    void Update() override;

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0;
    float emitDebt_ = 0;
};

}  // namespace vt
