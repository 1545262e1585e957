// The SDL_Renderer backend for draw lists: a texture cache keyed by texture id (uploaded
// on first use, dropped when the texture dies), one SDL_RenderGeometry call per command,
// and an offscreen target on SDL's software renderer that needs no display at all.
//
// Draw lists are premultiplied (see DrawList.h). Where the renderer takes custom blend modes
// (the GPU renderers), textures are uploaded premultiplied and drawn with premultiplied
// blending, vertex colours as they are. SDL's software renderer is not used to draw: it
// blends straight alpha only, and it makes and frees a scaled copy of every filtered sprite
// it blits (about a thousand allocations and 10 ms a frame). There our own FrameRasteriser
// draws the whole frame into memory (the offscreen surface itself, or a streaming texture
// the size of the window that SDL then copies out whole).
#pragma once
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/FrameRasteriser.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;

namespace vt {

// Straight to premultiplied alpha, in place.
void PremultiplyPixels(std::span<Rgba8> pixels);
// Gives every fully transparent texel next to a visible one the average colour of its visible
// neighbours (alpha stays 0), so that straight-alpha filtering near an edge mixes in the
// edge's own colour instead of black.
void BleedIntoTransparent(Image& image);

// Where draw-list pixels land on the render target: target = list * scale + offset, with
// everything outside `viewport` (target pixels) clipped away. The default is one to one.
struct RenderMapping {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    bool clipToViewport = false;
    RectI viewport;

    // The largest centred rectangle of the virtual screen's aspect inside the target.
    static RenderMapping Letterbox(int virtualWidth, int virtualHeight, int targetWidth, int targetHeight);
};


class RendererBackend {
public:
    // Borrows `renderer`; it must outlive this object.
    explicit RendererBackend(SDL_Renderer* renderer, TextureLookup lookup = TextureLookup(&Textures::Find));
    ~RendererBackend();
    RendererBackend(const RendererBackend&) = delete;
    RendererBackend& operator=(const RendererBackend&) = delete;

    // On the software path the frame is cleared with the next Draw (which must follow).
    void Clear(Rgba8 color);
    // False (with LastError) when SDL refused a texture or a draw; the rest is still drawn.
    bool Draw(const DrawList& list, const RenderMapping& mapping = {});
    // On the software path, pictures are painted and copied ahead of their first use from
    // now on, off the calling thread (see FrameRasteriser::PaintAhead); elsewhere nothing.
    void PaintAhead() {
        if (software_) raster_.PaintAhead();
    }
    bool PaintingAhead() const { return raster_.PaintingAhead(); }
    // Destroys the SDL copies of textures that no longer exist. Draw calls it now and then.
    void PurgeDeadTextures();
    size_t CachedTextureCount() const { return software_ ? raster_.CachedTextureCount() : cache_.size(); }
    const std::string& LastError() const { return lastError_; }
    SDL_Renderer* Handle() const { return renderer_; }
    // Whether this renderer blends premultiplied colours itself (else it is emulated).
    bool BlendsPremultiplied() const { return premultiplied_; }
    // Whether frames are drawn by our own rasteriser (SDL's software renderer).
    bool RastersItself() const { return software_; }
    // Draws straight into this surface (which must be the renderer's target) instead of
    // going through a streaming texture; for the offscreen target.
    void DrawInto(SDL_Surface* surface) { direct_ = surface; }

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Texture> source;
    };
    SDL_Texture* Resolve(TextureId id);
    // The frame's memory on the software path: the direct surface, or the streaming
    // texture locked for this frame. False when SDL refused it.
    bool BeginFrame(PixelTarget& target);
    bool EndFrame();

    SDL_Renderer* renderer_;
    TextureLookup lookup_;
    // Premultiplied blending where the renderer has it, else the straight-alpha emulation.
    bool premultiplied_ = false;
    int blendAlpha_ = 0, blendAdditive_ = 0;  // SDL_BlendMode values
    Image upload_;
    std::unordered_map<TextureId, Cached> cache_;
    std::vector<Vertex> scratch_;
    std::string lastError_;
    int drawsSincePurge_ = 0;
    bool software_ = false;
    FrameRasteriser raster_;
    SDL_Surface* direct_ = nullptr;
    SDL_Texture* frame_ = nullptr;  // the streaming texture, the renderer's output size
    int frameW_ = 0, frameH_ = 0;
    bool locked_ = false;
    PixelTarget locked_Target_;
    Rgba8 pendingClear_;
    bool clearPending_ = false;
};

// Renders draw lists into memory with SDL's software renderer: screenshots, benchmarks
// and tests, with or without a display. The target has no alpha channel: what it reads back
// is always fully opaque, whatever was blended into it.
class OffscreenTarget {
public:
    static std::unique_ptr<OffscreenTarget> Create(int width, int height, std::string* error = nullptr);
    ~OffscreenTarget();

    // Clears to `background`, draws the list and reads the result back.
    bool Render(const DrawList& list, Image& out, Rgba8 background = {0, 0, 0, 255},
                const RenderMapping& mapping = {});
    // The two halves of Render: drawing (finished when it returns) and reading back.
    bool Draw(const DrawList& list, Rgba8 background = {0, 0, 0, 255}, const RenderMapping& mapping = {});
    bool ReadPixels(Image& out);
    int Width() const { return width_; }
    int Height() const { return height_; }
    RendererBackend& Renderer() { return *renderer_; }
    const std::string& LastError() const { return lastError_; }

private:
    OffscreenTarget() = default;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<RendererBackend> renderer_;
    int width_ = 0, height_ = 0;
    std::string lastError_;
};

}  // namespace vt
