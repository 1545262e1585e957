// What the scene draws with: sprite renderers with per-instance materials, sorting groups,
// line and trail renderers, world-space text and particle systems. These hold state and
// simulate; turning them into draw lists is the renderer's business.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gradient.h"
#include "platform/Scene.h"

namespace vt {

struct Sprite;
struct Texture;
using SpriteRef = std::shared_ptr<const Sprite>;
using TextureRef = std::shared_ptr<const Texture>;

// Named properties of one renderer's own material ("_Fill", "_MainTex", colour).
struct Material {
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, TextureRef, std::less<>> textures;
    Color color = Color::White();
    bool additive = false;

    void SetFloat(const std::string& name, float v) { floats[name] = v; }
    float GetFloat(std::string_view name, float def = 0) const {
        auto it = floats.find(name);
        return it == floats.end() ? def : it->second;
    }
    void SetTexture(const std::string& name, TextureRef t) { textures[name] = std::move(t); }
    TextureRef GetTexture(std::string_view name) const {
        auto it = textures.find(name);
        return it == textures.end() ? nullptr : it->second;
    }
};

class SpriteRenderer : public Cloneable<SpriteRenderer> {
public:
    SpriteRef sprite;
    Color color = Color::White();
    Material material;
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool flipX = false;
    // World size override; zero means the sprite's own size.
    Vec2 size;
};

// Draws its subtree as one unit at its own order: everything under it sorts together.
class SortingGroup : public Cloneable<SortingGroup> {
public:
    int sortingLayer = 0;
    int sortingOrder = 0;
};

class LineRenderer : public Cloneable<LineRenderer> {
public:
    std::vector<Vec3> points;  // local to the node
    Color startColor = Color::White();
    Color endColor = Color::White();
    float width = 0.1f;
    int sortingOrder = 0;
};

class TextMesh : public Cloneable<TextMesh> {
public:
    enum class Align { Left, Center, Right };
    std::string text;
    Color color = Color::White();
    float characterSize = 1;  // world height of a line
    Align alignment = Align::Center;
    int sortingOrder = 0;
};

class TrailRenderer : public Cloneable<TrailRenderer> {
public:
    float time = 0.3f;        // seconds a point lives
    float width = 0.5f;
    bool emitting = true;
    Gradient colorGradient;
    std::function<float(float)> widthCurve;  // size over life, 0 = newest
    int sortingOrder = 0;
    float minVertexDistance = 0.05f;

    struct Point {
        Vec3 position;
        double born;
    };
    const std::vector<Point>& Points() const { return points_; }
    void Clear() { points_.clear(); }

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
    std::function<float(float)> sizeOverLife;
    std::function<float(float)> alphaOverLife;
    // Look.
    TextureRef texture;
    SpriteRef sprite;
    bool additive = false;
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
