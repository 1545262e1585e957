// The painters behind Art.cpp, one file per family of pictures. Internal to src/game/content.
#pragma once
#include <array>

#include "game/content/Art.h"
#include "game/content/ArtKit.h"

namespace Vantrel::content::artparts {

// ArtPalettes.cpp
std::array<Palette, 9> MakePalettes();

// ArtLane.cpp: what a lane is made of.
vt::SpriteRef PaintBrick(const Palette& p, int colourIndex);
vt::SpriteRef PaintGlass(const Palette& p, int difficulty);
vt::SpriteRef PaintCrack(const Palette& p);
vt::TextureRef PaintParticleTexture(const Palette& p);
// The gear atlas in the palette's metal, or in white steel for the untinted sprites; with
// `silhouette` a flat white shape for the shadows.
vt::TextureRef PaintGearAtlas(vt::Color metal, bool silhouette);
vt::SpriteRef GearSprite(const vt::TextureRef& atlas, bool big, const char* name);
vt::SpriteRef PaintGearHousing();
vt::SpriteRef PaintBeam();
vt::SpriteRef PaintLaneShadow();
vt::SpriteRef PaintPerfectZone();
vt::SpriteRef PaintShard();
vt::SpriteRef PaintGlassSilhouette();
vt::SpriteRef PaintTutorialMarker();

// ArtBall.cpp: the ball, its trail, perfect mode and the booster.
inline constexpr int kSkinCount = 9;
vt::SpriteRef PaintSkin(int skin);
vt::Color SkinColor(int skin);
vt::Gradient SkinTrail(int skin);
vt::SpriteRef PaintSoftDot();
vt::SpriteRef PaintPerfectLine();
vt::SpriteRef PaintPerfectCircle();
vt::SpriteRef PaintWave();
vt::SpriteRef PaintBoosterCore();
vt::SpriteRef PaintBoosterAura();
vt::SpriteRef PaintBoosterRing();

// ArtOrnaments.cpp
vt::SpriteRef PaintOrnament(int ornament);
vt::SpriteRef PaintOrnamentBox(int ornament);
vt::SpriteRef PaintOrnamentFinish();

// ArtScenery.cpp: the background variant of one colour index.
SceneryArt PaintScenery(int colourIndex, const Palette& p);

}  // namespace Vantrel::content::artparts
