// Textures: immutable RGBA images with a process-wide id, shared by sprites, fonts and
// materials. Backends upload them lazily, keyed by id, and may drop their copy once the
// last handle is gone (Textures::Find then returns null for that id).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Image.h"

namespace vt {

using TextureId = uint32_t;
inline constexpr TextureId kNoTexture = 0;  // drawn as plain white

struct Texture {
    TextureId id = kNoTexture;
    std::string name;
    Image image;
    // Bilinear filtering on the GPU path; pixel art may want nearest.
    bool smooth = true;

    int Width() const { return image.width; }
    int Height() const { return image.height; }
    ~Texture();
};

using TextureRef = std::shared_ptr<const Texture>;

// Resolves a texture id while drawing; Textures::Find is the usual one.
using TextureLookup = std::function<TextureRef(TextureId)>;

class Textures {
public:
    // Registers a copy of `image` under a fresh id.
    static TextureRef Create(const Image& image, std::string name = {}, bool smooth = true);
    static TextureRef Create(Image&& image, std::string name = {}, bool smooth = true);
    // The live texture with this id, or null once its last handle went away.
    static TextureRef Find(TextureId id);
    // A 1x1 opaque white texture that lives for the whole program: untextured shapes use it.
    static const TextureRef& White();
    static size_t LiveCount();
};

}  // namespace vt
