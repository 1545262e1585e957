// Textures: immutable RGBA images with a process-wide id, shared by sprites, fonts and
// materials. Backends upload them lazily, keyed by id, and may drop their copy once the
// last handle is gone (Textures::Find then returns null for that id).
//
// A texture is either made from pixels at once (Create) or painted on first use (CreateLazy):
// its size is known from the start, its pixels are painted the first time anything asks for
// them (Pixels), and a painter always paints the same bytes, so a picture painted late is the
// picture painted early. A lazily painted texture may drop its pixels once a backend holds a
// copy (ReleasePixels); asking again repaints them.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/render/Image.h"

namespace vt {

using TextureId = uint32_t;
inline constexpr TextureId kNoTexture = 0;  // drawn as plain white

// Paints a texture's pixels into an image already sized (and cleared) for it.
using TexturePainter = vt::Function<void(Image&)>;
// Work a painter needs that is shared with other pictures and done once, whichever picture
// needs it first (a noise field, an overlay every palette's picture lays on): the painter
// reaches it itself, so running it first changes no pixel. A front end that paints in short
// steps runs each of a picture's preludes in a step of its own, before the painting.
using TexturePrelude = vt::Function<void()>;

struct Texture {
    TextureId id = kNoTexture;
    std::string name;
    // Bilinear filtering on the GPU path; pixel art may want nearest.
    bool smooth = true;
    // Drawn far smaller than its pixels at times (a font atlas baked for large text): a GPU
    // backend that can keeps mipmaps of it, so small text stays clean.
    bool mipmaps = false;
    // Every texel white, its alpha the coverage (a font atlas): a GPU backend may keep the
    // alpha alone, a quarter (or half) of the bytes to upload.
    bool whiteCoverage = false;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixels, painted now if they have not been yet (or were released). Thread-safe.
    const Image& Pixels() const;
    // One more part of the painting: the next prelude not run yet, else the pixels
    // themselves (as Pixels). True once the pixels are in memory. Thread-safe.
    bool PaintSome() const;
    // True while the pixels are in memory (painted and not released).
    bool Painted() const { return ready_.load(std::memory_order_acquire); }
    // Whether the pixels can be painted again after ReleasePixels.
    bool Repaintable() const { return static_cast<bool>(painter_); }
    // Whether the pixels were ever painted (they may be released since).
    bool EverPainted() const { return everPainted_.load(std::memory_order_acquire); }
    // Frees the pixels of a repaintable texture (a backend holds its own copy); no effect on
    // one made from pixels. No reference from Pixels() may be in use meanwhile.
    void ReleasePixels() const;

    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

private:
    friend class Textures;
    int width_ = 0, height_ = 0;
    TexturePainter painter_;
    std::vector<TexturePrelude> preludes_;
    mutable size_t preludesRun_ = 0;  // under mutex_
    mutable Image image_;
    mutable std::mutex mutex_;
    mutable std::atomic<bool> ready_{false};
    mutable std::atomic<bool> everPainted_{false};
};

using TextureRef = std::shared_ptr<const Texture>;

// Resolves a texture id while drawing; Textures::Find is the usual one.
using TextureLookup = vt::Function<TextureRef(TextureId)>;

class Textures {
public:
    // Registers a copy of `image` under a fresh id.
    static TextureRef Create(const Image& image, std::string name = {}, bool smooth = true);
    static TextureRef Create(Image&& image, std::string name = {}, bool smooth = true, bool mipmaps = false,
                             bool whiteCoverage = false);
    // A `width` x `height` texture whose pixels `paint` makes on first use (into a
    // transparent image of that size). `paint` must paint the same bytes every time.
    static TextureRef CreateLazy(int width, int height, TexturePainter paint, std::string name = {},
                                 bool smooth = true, std::vector<TexturePrelude> preludes = {});
    // The live texture with this id, or null once its last handle went away.
    static TextureRef Find(TextureId id);
    // A 1x1 opaque white texture that lives for the whole program: untextured shapes use it.
    static const TextureRef& White();
    static size_t LiveCount();
    // Lazily painted textures painted so far in this process (for tests and benchmarks).
    static size_t PaintCount();
    // Textures registered so far in this process: changes whenever one is made.
    static size_t CreatedCount();
    // The oldest live texture whose pixels were never painted, or null: for a front end that
    // paints pictures ahead of their first use in idle time, so that first use costs nothing.
    static TextureRef OldestUnpainted();
    // Every live texture, the newest first: for a backend that prepares its copies ahead of
    // first use, where what was made last (the next level's pictures) is drawn soonest.
    static std::vector<TextureRef> LiveNewestFirst();

private:
    friend struct Texture;
    // The one step every texture's pixels pass through once made, painted early or late.
    static void Finish(Image& image);
    static TextureRef Register(std::shared_ptr<Texture> texture);

};

}  // namespace vt
