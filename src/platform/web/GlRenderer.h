// The WebGL (GLES2) backend for draw lists: a texture cache keyed by texture id (uploaded on
// first use, dropped when the texture dies), the whole frame's vertices in one buffer, and one
// draw call per run of commands that share texture, blend mode and clip.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"

namespace vt::web {

// Whether textures and vertex colours carry premultiplied alpha, as the draw list's do: the
// textures are premultiplied on upload and the blend equations match (ONE,
// ONE_MINUS_SRC_ALPHA and ONE, ONE).
inline constexpr bool kPremultipliedAlpha = true;

// Where the virtual screen lands in the canvas: canvas = virtual * scale + offset, with
// everything outside `viewport` (canvas pixels) cut away.
struct Letterbox {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    RectI viewport;

    // The largest centred rectangle of the virtual screen's shape inside the canvas.
    static Letterbox Fit(int virtualWidth, int virtualHeight, int canvasWidth, int canvasHeight);
    Vec2 CanvasToVirtual(Vec2 p) const { return {(p.x - offsetX) / scale, (p.y - offsetY) / scale}; }
    Vec2 VirtualToCanvas(Vec2 p) const { return {p.x * scale + offsetX, p.y * scale + offsetY}; }
};

class GlRenderer {
public:
    // Needs the WebGL context to be current. Starts the shaders' compiling; Link finishes it.
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Whether the shaders linked (said on standard error when not): asked as late as can be,
    // since the answer waits for the browser's compiler. Drawing and uploading link first.
    bool Link();
    bool Ok() const { return program_ != 0; }
    // Clears the canvas to `bars`, the letterbox viewport to `background`, draws the list.
    void Draw(const DrawList& list, const Letterbox& box, int canvasWidth, int canvasHeight, Rgba8 bars,
              Rgba8 background);
    // Uploads a texture now (painting it first if need be) instead of at its first draw.
    void Prepare(TextureId id) { Resolve(id); }
    // The same in steps short enough for a slow phone's page: the painting (if need be) in
    // the first call, then about `pixels` pixels uploaded per call, the mipmaps in a call of
    // their own. True once the texture is ready to draw; one texture at a time.
    bool PrepareSome(TextureId id, int pixels);
    // GL draw calls of the last frame, for the frame benchmark.
    int LastDrawCalls() const { return drawCalls_; }
    size_t CachedTextureCount() const { return cache_.size(); }

private:
    struct Cached {
        unsigned texture = 0;
        std::weak_ptr<const Texture> source;
    };
    unsigned Resolve(TextureId id);
    // Premultiplied into upload_ (when the GPU wants it so): rows [first, first + count),
    // as two bytes a texel (luminance and alpha, both the coverage) for a white-coverage
    // texture. The bytes to hand to WebGL.
    const void* Stage(const Texture& source, const Image& pixels, int first, int count);
    void Finish(TextureId id, unsigned texture, const std::shared_ptr<const Texture>& source, int width, int height);
    void PurgeDeadTextures();

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    unsigned linking_ = 0, vs_ = 0, fs_ = 0;  // until Link
    int uTransform_ = -1, uTexture_ = -1;
    std::unordered_map<TextureId, Cached> cache_;
    Image upload_;  // the texture being uploaded, premultiplied; reused
    std::vector<unsigned char> uploadCoverage_;  // the same for white-coverage textures
    // The texture PrepareSome is uploading, while it is.
    struct Partial {
        TextureId id = kNoTexture;
        unsigned texture = 0;
        bool painted = false;
        int row = 0;  // the rows before it are uploaded
        std::shared_ptr<const Texture> source;
    } partial_;
    int drawsSincePurge_ = 0;
    int drawCalls_ = 0;
};

}  // namespace vt::web
