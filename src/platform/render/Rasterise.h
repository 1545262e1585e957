// A reference software rasteriser for draw lists: premultiplied bilinear sampling (nearest
// for textures that are not smooth), premultiplied alpha and additive blending, the results
// the SDL backend gives. Slow but exact enough for tests, thumbnails and a fallback without SDL.
#pragma once
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

namespace vt {

// Draws `list` over `target`'s current pixels. Commands whose texture the lookup cannot
// resolve are skipped; kNoTexture is plain white.
void RasteriseDrawList(const DrawList& list, Image& target, const TextureLookup& lookup = TextureLookup(&Textures::Find));

}  // namespace vt
