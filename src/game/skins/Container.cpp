/*
 * Makes the scene's asset arrays readable from anywhere by index. Awake copies the scene fields
 * into the statics, the lookups read only those copies, and ResetStatics, registered below,
 * empties them for the next scene. A lookup made before Awake or after a reset therefore meets
 * empty arrays and gives its fallback. A new asset list needs a line in both Awake and
 * ResetStatics, or it stays empty or carries over into the next scene.
 */
#include "game/skins/Container.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kContainerStatics{&Container::ResetStatics, "Container"};

namespace {
// An index outside an array is a caller error; answering with an empty entry keeps a
// fixture without a catalogue (or with placeholder arrays) from reading out of bounds.
template <class T>
T At(const std::vector<T>& v, int index, T fallback = T{}) {
    // With nine entries, index 8 gives the last one, while 9 and -1 give the fallback. The result
    // is a copy, so it stays usable after the array is cleared.
    return index >= 0 && size_t(index) < v.size() ? v[size_t(index)] : fallback;
}
}  // namespace

// Each assignment replaces the whole list, so with two Containers the one that wakes last decides
// what the lookups return. Changing a scene field after this point has no effect on them.
void Container::Awake() {
    sprite_bricks = _sprite_bricks;
    sprite_glasses_easy = _sprite_glasses_easy;
    sprite_glasses_normal = _sprite_glasses_normal;
    sprite_glasses_hard = _sprite_glasses_hard;
    sprite_glasses_nightmare = _sprite_glasses_nightmare;
    sprite_cracks = _sprite_cracks;
    color_ornaments = _color_ornaments;
    texture_particles = _texture_particles;
    color_perfectZone = _color_perfectZone;
    texture_gears = _texture_gears;
    color_gearShadow = _color_gearShadow;
    color_reverseBeam = _color_reverseBeam;
    sprite_ornaments = _sprite_ornaments;
    sprite_ornaments_box = _sprite_ornaments_box;
    sprite_ornament_finish = _sprite_ornament_finish;
    sprite_skins = _sprite_skins;
    gradient_trails = _gradient_trails;
}

void Container::ResetStatics() {
    sprite_bricks.clear();
    sprite_glasses_easy.clear();
    sprite_glasses_normal.clear();
    sprite_glasses_hard.clear();
    sprite_glasses_nightmare.clear();
    sprite_cracks.clear();
    color_ornaments.clear();
    texture_particles.clear();
    color_perfectZone.clear();
    texture_gears.clear();
    color_gearShadow.clear();
    color_reverseBeam.clear();
    sprite_ornaments.clear();
    sprite_ornaments_box.clear();
    sprite_ornament_finish.reset();
    sprite_skins.clear();
    gradient_trails.clear();
}

vt::SpriteRef Container::GetBrickSprite(int index) { return At(sprite_bricks, index); }

vt::SpriteRef Container::GetGlassSprite(int index, int difficulty) {
    switch (difficulty) {
        case 0: return At(sprite_glasses_easy, index);
        case 1: return At(sprite_glasses_normal, index);
        case 2: return At(sprite_glasses_hard, index);
        case 3: return At(sprite_glasses_nightmare, index);
        // An unknown difficulty drops the index too: index 5 with difficulty 7 gives the first
        // easy glass, not the sixth.
        default: return At(sprite_glasses_easy, 0);
    }
}

vt::SpriteRef Container::GetCrackSprite(int index) { return At(sprite_cracks, index); }
// Colours name white as their fallback; sprites and textures fall back to an empty reference.
vt::Color Container::GetOrnamentColor(int index) { return At(color_ornaments, index, vt::Color::White()); }
vt::TextureRef Container::GetParticleTexture(int index) { return At(texture_particles, index); }
vt::Color Container::GetPerfectZoneColor(int index) { return At(color_perfectZone, index, vt::Color::White()); }
vt::TextureRef Container::GetGearsTexture(int index) { return At(texture_gears, index); }
vt::Color Container::GetGearShadowColor(int index) { return At(color_gearShadow, index, vt::Color::White()); }
vt::Color Container::GetReverseBeamColor(int index) { return At(color_reverseBeam, index, vt::Color::White()); }

// A negative index (-1: no ornament) gives no sprite, which clears an ornament renderer.
vt::SpriteRef Container::GetOrnamentSprite(int index) { return index < 0 ? nullptr : At(sprite_ornaments, index); }

vt::SpriteRef Container::GetOrnamentBox(int index) { return At(sprite_ornaments_box, index); }
vt::SpriteRef Container::GetOrnamentFinish() { return sprite_ornament_finish; }
vt::SpriteRef Container::GetSkin(int index) { return At(sprite_skins, index); }
// Returns a reference into the static list, so it can't use At, whose result is a temporary. A
// caller shouldn't hold it across Awake or ResetStatics, which replace or clear that list.
const vt::Gradient& Container::GetTrailGradient(int index) {
    // Static so that the reference handed out for a bad index outlives the call.
    static const vt::Gradient none;
    return index >= 0 && size_t(index) < gradient_trails.size() ? gradient_trails[size_t(index)] : none;
}

}  // namespace Vantrel
