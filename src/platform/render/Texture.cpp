/*
 * Keeps a process-wide table from texture ids to weak handles, and paints lazily made textures on
 * demand. Both ways of making a texture fill it in first and register it last, which gives it its
 * id; its destructor takes the entry out again. Two kinds of lock are in play: the registry's
 * mutex guards the table and the next id, while a texture's own mutex guards its pixels and
 * prelude progress. The painted flags are atomics, so asking whether a texture is ready takes no
 * lock.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vt {

namespace {

struct Registry {
    std::mutex mutex;
    TextureId next = 1;
    // Weak, so that the table never keeps a texture alive.
    std::unordered_map<TextureId, std::weak_ptr<const Texture>> live;
};

// Leaked on purpose: textures held by other statics may die after main returns.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::atomic<size_t> g_paints{0}, g_created{0};

}  // namespace

Texture::~Texture() {
    // A texture that was never registered has no entry to remove.
    if (id == kNoTexture) return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(id);
    // Only erase our own entry: the weak pointer is already expired here.
    if (it != r.live.end() && it->second.expired()) r.live.erase(it);
}

const Image& Texture::Pixels() const {
    // The acquire pairs with the release store made after painting, so a reader that sees the flag
    // also sees the finished image.
    if (ready_.load(std::memory_order_acquire)) return image_;
    std::lock_guard lock(mutex_);
    // Another thread may have painted while this one waited for the lock.
    if (!ready_.load(std::memory_order_relaxed)) {
        image_ = Image(width_, height_);
        if (painter_) painter_(image_);
        Textures::Finish(image_);
        g_paints.fetch_add(1, std::memory_order_relaxed);
        everPainted_.store(true, std::memory_order_release);
        ready_.store(true, std::memory_order_release);
    }
    return image_;
}

// With two preludes, the first two calls run one each and return false; the third paints and
// returns true. The prelude count is not reset by ReleasePixels, so a repaint goes straight to the
// pixels.
bool Texture::PaintSome() const {
    if (Painted()) return true;
    {
        // The lock must end with this block: Pixels takes the same mutex, which is not recursive.
        std::lock_guard lock(mutex_);
        if (preludesRun_ < preludes_.size()) {
            preludes_[preludesRun_++]();
            return false;
        }
    }
    Pixels();
    return true;
}

void Texture::ReleasePixels() const {
    if (!painter_) return;
    std::lock_guard lock(mutex_);
    ready_.store(false, std::memory_order_release);
    // Swapping with a temporary frees the buffer itself; clearing the vector would keep its
    // capacity.
    Image().pixels.swap(image_.pixels);
    image_ = Image();
}

void Textures::Finish(Image&) {}

TextureRef Textures::Register(std::shared_ptr<Texture> texture) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    texture->id = r.next++;
    r.live[texture->id] = texture;
    g_created.fetch_add(1, std::memory_order_release);
    return texture;
}

TextureRef Textures::Create(Image&& image, std::string name, bool smooth, bool mipmaps, bool whiteCoverage) {
    auto texture = std::make_shared<Texture>();
    texture->name = std::move(name);
    texture->smooth = smooth;
    texture->mipmaps = mipmaps;
    texture->whiteCoverage = whiteCoverage;
    // The size is read before the move below empties the image.
    texture->width_ = image.width;
    texture->height_ = image.height;
    texture->image_ = std::move(image);
    Finish(texture->image_);
    texture->everPainted_.store(true, std::memory_order_release);
    texture->ready_.store(true, std::memory_order_release);
    return Register(std::move(texture));
}

TextureRef Textures::Create(const Image& image, std::string name, bool smooth) {
    // The explicit copy is an rvalue and so picks the other overload; passing `image` itself would
    // call this one again without end.
    return Create(Image(image), std::move(name), smooth);
}

TextureRef Textures::CreateLazy(int width, int height, TexturePainter paint, std::string name, bool smooth,
                                std::vector<TexturePrelude> preludes) {
    auto texture = std::make_shared<Texture>();
    texture->preludes_ = std::move(preludes);
    texture->name = std::move(name);
    texture->smooth = smooth;
    texture->width_ = std::max(0, width);
    texture->height_ = std::max(0, height);
    texture->painter_ = std::move(paint);
    return Register(std::move(texture));
}

TextureRef Textures::Find(TextureId id) {
    // Answered before locking, since the first call to White registers a texture and takes the
    // same mutex.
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

// A repaint after ReleasePixels counts again; textures made from pixels never count.
size_t Textures::PaintCount() { return g_paints.load(std::memory_order_relaxed); }

size_t Textures::CreatedCount() { return g_created.load(std::memory_order_acquire); }

std::vector<TextureRef> Textures::LiveNewestFirst() {
    std::vector<std::pair<TextureId, std::weak_ptr<const Texture>>> live;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        live.assign(r.live.begin(), r.live.end());
    }
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TextureRef> out;
    out.reserve(live.size());
    for (const auto& [id, weak] : live)
        if (TextureRef t = weak.lock()) out.push_back(std::move(t));
    return out;
}

TextureRef Textures::OldestUnpainted() {
    // The handles are taken outside the registry's lock: one of them may turn out to be the
    // last, and a texture's destructor takes that lock.
    std::vector<std::pair<TextureId, std::weak_ptr<const Texture>>> live;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        live.assign(r.live.begin(), r.live.end());
    }
    // Ids are handed out in rising order, so the smallest is the oldest.
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, weak] : live)
        if (TextureRef t = weak.lock(); t && !t->EverPainted()) return t;
    return nullptr;
}

}  // namespace vt
