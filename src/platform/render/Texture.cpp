#include "platform/render/Texture.h"

#include <mutex>
#include <unordered_map>

namespace vt {

namespace {

struct Registry {
    std::mutex mutex;
    TextureId next = 1;
    std::unordered_map<TextureId, std::weak_ptr<const Texture>> live;
};

// Leaked on purpose: textures held by other statics may die after main returns.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

Texture::~Texture() {
    if (id == kNoTexture) return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(id);
    // Only erase our own entry: the weak pointer is already expired here.
    if (it != r.live.end() && it->second.expired()) r.live.erase(it);
}

TextureRef Textures::Create(Image&& image, std::string name, bool smooth) {
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->image = std::move(image);
    texture->smooth = smooth;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    texture->id = r.next++;
    r.live[texture->id] = texture;
    return texture;
}

TextureRef Textures::Create(const Image& image, std::string name, bool smooth) {
    return Create(Image(image), std::move(name), smooth);
}

TextureRef Textures::Find(TextureId id) {
    if (id == kNoTexture) return White();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second.lock();
}

const TextureRef& Textures::White() {
    static const TextureRef white = Create(Image(1, 1, Rgba8{255, 255, 255, 255}), "white");
    return white;
}

size_t Textures::LiveCount() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.live.size();
}

}  // namespace vt
