// The nine backgrounds, one per palette entry, and their scenery parts. They are one design
// with different numbers: which groups a part has, how far its items are shifted and turned,
// and whether the background runs ambient particles.
#pragma once
#include <memory>
#include <vector>

#include "game/backgrounds/Background.h"
#include "game/backgrounds/BackgroundPart.h"

namespace Vantrel {

// ---- Part shapes -------------------------------------------------------------------------------

// Objects standing on the left, in the middle and on the right.
class ObjectsPart : public BackgroundPart {
public:
    std::vector<vt::Node*> tr_objects_left, tr_objects_middle, tr_objects_right;

protected:
    struct Rules {
        Range leftY, middleY, rightY;
        Range middleAngle;  // empty: the middle objects keep their rotation
    };
    explicit ObjectsPart(Rules rules) : rules_(rules) {}
    GroupList Groups() override;

private:
    Rules rules_;
    std::vector<vt::Vec3> v3_objects_left, v3_objects_middle, v3_objects_right;
};

// Ice shards leaning in from both sides.
class IcesPart : public BackgroundPart {
public:
    std::vector<vt::Node*> tr_ices_left, tr_ices_right;

protected:
    GroupList Groups() override;

private:
    std::vector<vt::Vec3> v3_ices_left, v3_ices_right;
};

// ---- The parts -----------------------------------------------------------------------------------

class Background_1_Part : public ObjectsPart {
public:
    Background_1_Part() : ObjectsPart({{-100, 100}, {-100, 100}, {-100, 100}, {-180, 180}}) {}
};

class Background_2_Part : public IcesPart {};

class Background_3_Part : public ObjectsPart {
public:
    Background_3_Part() : ObjectsPart({{-100, 100}, {-100, 100}, {-100, 100}, {-180, 180}}) {}
};

// Bridges across the field, placed by local position: the far ones drift sideways too.
class Background_4_Part : public BackgroundPart {
public:
    std::vector<vt::Node*> tr_bridges_background, tr_bridges_foreground;

protected:
    GroupList Groups() override;

private:
    std::vector<vt::Vec3> v3_bridges_background, v3_bridges_foreground;
};

class Background_5_Part : public ObjectsPart {
public:
    Background_5_Part() : ObjectsPart({{-100, 100}, {-100, 100}, {-100, 100}, {-12, 12}}) {}
};

class Background_6_Part : public ObjectsPart {
public:
    Background_6_Part() : ObjectsPart({{-10, 10}, {-100, 100}, {-100, 100}, {-180, 180}}) {}
};

class Background_7_Part : public IcesPart {};

class Background_8_Part : public ObjectsPart {
public:
    Background_8_Part() : ObjectsPart({{-100, 100}, {-100, 100}, {-100, 100}, {-180, 180}}) {}
};

// Objects on the left and on the right only.
class Background_9_Part : public BackgroundPart {
public:
    std::vector<vt::Node*> tr_objects_left, tr_objects_right;

protected:
    GroupList Groups() override;

private:
    std::vector<vt::Vec3> v3_objects_left, v3_objects_right;
};

// ---- Background shapes ---------------------------------------------------------------------------

template <class Part>
class SceneryBackground : public Background {
public:
    using PartType = Part;
    std::vector<Part*> class_backs;

protected:
    void GenerateParts() override {
        for (Part* p : class_backs) p->Generate();
    }
};

// A background with ambient particles, faded by their own shared material.
template <class Part>
class ParticleBackground : public SceneryBackground<Part> {
public:
    std::shared_ptr<SharedMaterial> mat_particles;
    SharedMaterial* ParticlesMaterial() const override { return mat_particles.get(); }
};

// ---- The backgrounds -----------------------------------------------------------------------------

class Background_1 : public ParticleBackground<Background_1_Part> {
public:
    vt::ParticleSystem* ps_bubbles = nullptr;
    vt::ParticleSystem* AmbientParticles() const override { return ps_bubbles; }
};

class Background_2 : public SceneryBackground<Background_2_Part> {};
class Background_3 : public SceneryBackground<Background_3_Part> {};
class Background_4 : public SceneryBackground<Background_4_Part> {};
class Background_5 : public SceneryBackground<Background_5_Part> {};

class Background_6 : public ParticleBackground<Background_6_Part> {
public:
    vt::ParticleSystem* ps_leafs = nullptr;
    vt::ParticleSystem* AmbientParticles() const override { return ps_leafs; }
};

class Background_7 : public ParticleBackground<Background_7_Part> {
public:
    vt::ParticleSystem* ps_puppies = nullptr;
    vt::ParticleSystem* AmbientParticles() const override { return ps_puppies; }
};

class Background_8 : public SceneryBackground<Background_8_Part> {};

class Background_9 : public ParticleBackground<Background_9_Part> {
public:
    vt::ParticleSystem* ps_puppies = nullptr;
    vt::ParticleSystem* AmbientParticles() const override { return ps_puppies; }
};

}  // namespace Vantrel
