// The catalogue of look-dependent assets, looked up by colour, skin, ornament and glass
// difficulty index. The scene fills the arrays; creation copies them into the statics.
#pragma once
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/core/Math.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

// Holds two sets of the same lists: public fields that belong to one component, and private
// statics shared by the whole program. Lookups are static and need no instance, but they have
// nothing to return until a Container has woken.
class Container : public vt::Component {
public:
    // Scene fields.
    std::vector<vt::SpriteRef> _sprite_bricks;
    // One list per difficulty, 0 to 3 in this order, all read with the same index. Each is checked
    // against its own length, so a shorter list gives an empty sprite where a longer one still has
    // an entry.
    std::vector<vt::SpriteRef> _sprite_glasses_easy, _sprite_glasses_normal, _sprite_glasses_hard,
        _sprite_glasses_nightmare;
    std::vector<vt::SpriteRef> _sprite_cracks;
    std::vector<vt::Color> _color_ornaments;
    std::vector<vt::TextureRef> _texture_particles;
    std::vector<vt::Color> _color_perfectZone;
    std::vector<vt::TextureRef> _texture_gears;
    std::vector<vt::Color> _color_gearShadow;
    std::vector<vt::Color> _color_reverseBeam;
    // Read with the selected ornament, where -1 means none; entry 0 is a real ornament.
    std::vector<vt::SpriteRef> _sprite_ornaments;
    std::vector<vt::SpriteRef> _sprite_ornaments_box;
    vt::SpriteRef _sprite_ornament_finish;
    std::vector<vt::SpriteRef> _sprite_skins;
    std::vector<vt::Gradient> _gradient_trails;

    static vt::SpriteRef GetBrickSprite(int index);
    static vt::SpriteRef GetGlassSprite(int index, int difficulty);
    static vt::SpriteRef GetCrackSprite(int index);
    // An index outside the list gives white, as in the other colour lookups.
    static vt::Color GetOrnamentColor(int index);
    static vt::TextureRef GetParticleTexture(int index);
    static vt::Color GetPerfectZoneColor(int index);
    static vt::TextureRef GetGearsTexture(int index);
    static vt::Color GetGearShadowColor(int index);
    static vt::Color GetReverseBeamColor(int index);
    static vt::SpriteRef GetOrnamentSprite(int index);
    static vt::SpriteRef GetOrnamentBox(int index);
    static vt::SpriteRef GetOrnamentFinish();
    static vt::SpriteRef GetSkin(int index);
    // The only lookup that returns a reference; copy the gradient to keep it past a scene change.
    static const vt::Gradient& GetTrailGradient(int index);

    // Public because the registration in Container.cpp takes its address from outside the class.
    static void ResetStatics();

protected:
    void Awake() override;

private:
    // What the lookups read: copies of the scene fields made at creation.
    static inline std::vector<vt::SpriteRef> sprite_bricks;
    // Written only by Awake and ResetStatics, which keeps them in step with the scene fields.
    static inline std::vector<vt::SpriteRef> sprite_glasses_easy, sprite_glasses_normal, sprite_glasses_hard,
        sprite_glasses_nightmare;
    static inline std::vector<vt::SpriteRef> sprite_cracks;
    static inline std::vector<vt::Color> color_ornaments;
    static inline std::vector<vt::TextureRef> texture_particles;
    static inline std::vector<vt::Color> color_perfectZone;
    static inline std::vector<vt::TextureRef> texture_gears;
    static inline std::vector<vt::Color> color_gearShadow;
    static inline std::vector<vt::Color> color_reverseBeam;
    static inline std::vector<vt::SpriteRef> sprite_ornaments;
    static inline std::vector<vt::SpriteRef> sprite_ornaments_box;
    static inline vt::SpriteRef sprite_ornament_finish;
    static inline std::vector<vt::SpriteRef> sprite_skins;
    static inline std::vector<vt::Gradient> gradient_trails;
};

}  // namespace Vantrel
