/*
 * Turns a DrawList into SDL_RenderGeometry calls, either on an SDL renderer passed in or on a
 * software renderer whose surface is read back as an Image. Letterbox computes the scale, offset
 * and clip that Draw applies to each vertex and clip rectangle. Draw gets its textures from
 * Resolve, which uploads an image on first use and caches the result by id until the source
 * expires. The offscreen path clears, draws, flushes and then converts pixels, in that order.
 */
#include "platform/sdl/SdlRender.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>

namespace vt {

// The draw list's vertices go to SDL_RenderGeometry without conversion.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
// Equal sizes alone would not catch two swapped fields; the offsets must match too, because Draw
// casts the vertex pointer.
static_assert(offsetof(Vertex, position) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

// Takes the smaller of the two ratios so the whole view fits, and centres it. A 400x300 view in a
// 1000x600 target gets scale min(2.5, 2) = 2, size 800x600 and offset (100, 0). If a size is zero
// or negative, the default mapping comes back untouched.
RenderMapping RenderMapping::Letterbox(int vw, int vh, int tw, int th) {
    RenderMapping m;
    if (vw <= 0 || vh <= 0 || tw <= 0 || th <= 0) return m;
    m.scale = std::min(float(tw) / float(vw), float(th) / float(vh));
    int w = int(std::lround(float(vw) * m.scale)), h = int(std::lround(float(vh) * m.scale));
    int x = (tw - w) / 2, y = (th - h) / 2;
    m.offsetX = float(x);
    m.offsetY = float(y);
    m.clipToViewport = true;
    m.viewport = {x, y, w, h};
    return m;
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, TextureLookup lookup)
    : renderer_(renderer), lookup_(std::move(lookup)) {}

// Destroys only the cached textures, not the SDL renderer, which must still exist at this point.
SdlRenderer::~SdlRenderer() {
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void SdlRenderer::Clear(Rgba8 c) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

// Null stands for "no texture" as well as for a failed lookup or upload, so Draw checks kNoTexture
// itself before calling.
SDL_Texture* SdlRenderer::Resolve(TextureId id) {
    if (id == kNoTexture) return nullptr;  // SDL draws vertex colours alone
    auto it = cache_.find(id);
    if (it != cache_.end()) {
        // When the source has expired, the stale texture is dropped and this call yields null; a
        // later call with the same id asks the lookup again.
        if (!it->second.source.expired()) return it->second.texture;
        SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
        return nullptr;
    }
    TextureRef source = lookup_ ? lookup_(id) : nullptr;
    if (!source || source->image.Empty()) return nullptr;
    const Image& img = source->image;
    // RGBA32 is byte order R, G, B, A on every platform: the layout of Rgba8.
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    if (!tex) {
        lastError_ = std::string("sdl: cannot create texture '") + source->name + "': " + SDL_GetError();
        return nullptr;
    }
    // The pitch is in bytes: rows are tightly packed at 4 bytes a pixel, so a width of 100 gives
    // 400.
    SDL_UpdateTexture(tex, nullptr, img.pixels.data(), img.width * 4);
    SDL_SetTextureScaleMode(tex, source->smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Reached only with a created texture, so cache entries hold no null and a failed id is tried
    // again on its next use.
    cache_[id] = {tex, source};
    return tex;
}

// Resolve notices an expired source only when its id is drawn again; this sweep frees the textures
// of ids that are no longer drawn.
void SdlRenderer::PurgeDeadTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderer::Draw(const DrawList& list, const RenderMapping& m) {
    bool ok = true;
    // Counted ahead of the empty-list return, so empty frames also bring the next purge closer.
    if (++drawsSincePurge_ >= 60) {
        drawsSincePurge_ = 0;
        PurgeDeadTextures();
    }
    if (list.commands.empty()) return true;
    const Vertex* verts = list.vertices.data();
    bool identity = m.scale == 1 && m.offsetX == 0 && m.offsetY == 0;
    // An identity mapping draws straight from the list. Otherwise the vertices are transformed
    // into scratch_, a member, so its storage is reused by later draws.
    if (!identity) {
        scratch_.resize(list.vertices.size());
        for (size_t i = 0; i < list.vertices.size(); ++i) {
            Vertex v = list.vertices[i];
            // With scale 2 and offset (100, 0), position (10, 5) becomes (120, 10).
            v.position = {v.position.x * m.scale + m.offsetX, v.position.y * m.scale + m.offsetY};
            scratch_[i] = v;
        }
        verts = scratch_.data();
    }
    const auto* sdlVerts = reinterpret_cast<const SDL_Vertex*>(verts);
    int vertexCount = int(list.vertices.size());
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.indexCount <= 0) continue;
        SDL_Texture* tex = nullptr;
        if (cmd.texture != kNoTexture) {
            tex = Resolve(cmd.texture);
            if (!tex) continue;  // the texture died before this frame was drawn
        }
        SDL_BlendMode mode = cmd.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        // SDL takes the blend mode from the texture when there is one and from the renderer
        // otherwise. It is set for each command because the previous one may have left another
        // mode.
        if (tex)
            SDL_SetTextureBlendMode(tex, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);

        bool clip = cmd.clipped || m.clipToViewport;
        if (clip) {
            // Without a viewport clip, start from a rectangle reaching 2^28 both ways from the
            // origin, so that the intersection below leaves an ordinary command clip as it is.
            RectI r = m.clipToViewport ? m.viewport : RectI{-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
            if (cmd.clipped) {
                // The clip is in list coordinates and needs the same mapping as the vertices: x 10
                // and w 20 at scale 2 and offset 100 give edges 120 and 160, so a width of 40.
                float x0 = float(cmd.clip.x) * m.scale + m.offsetX, y0 = float(cmd.clip.y) * m.scale + m.offsetY;
                float x1 = float(cmd.clip.x + cmd.clip.w) * m.scale + m.offsetX;
                float y1 = float(cmd.clip.y + cmd.clip.h) * m.scale + m.offsetY;
                RectI c{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x1 - x0)), int(std::lround(y1 - y0))};
                r = RectI::Intersect(r, c);
            }
            if (r.Empty()) continue;
            SDL_Rect sr{r.x, r.y, r.w, r.h};
            SDL_RenderSetClipRect(renderer_, &sr);
        } else {
            SDL_RenderSetClipRect(renderer_, nullptr);
        }
        // Each command passes the whole vertex array and its own slice of indices, so indices
        // count from the start of the list's vertices, not from the command's.
        if (SDL_RenderGeometry(renderer_, tex, sdlVerts, vertexCount, list.indices.data() + cmd.firstIndex,
                               cmd.indexCount) != 0) {
            // A failed command does not stop the ones after it; the last error is the one kept.
            lastError_ = std::string("sdl: draw failed: ") + SDL_GetError();
            ok = false;
        }
    }
    // The clip is renderer state and would otherwise carry over into whatever is drawn next.
    SDL_RenderSetClipRect(renderer_, nullptr);
    return ok;
}

// On failure the half-built object is released on return; its destructor checks the SDL handles
// for null, so it can stop after any step.
std::unique_ptr<SdlOffscreen> SdlOffscreen::Create(int width, int height, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<SdlOffscreen> {
        if (error) *error = why;
        return nullptr;
    };
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return fail("sdl: bad offscreen size");
    std::unique_ptr<SdlOffscreen> o(new SdlOffscreen);
    o->width_ = width;
    o->height_ = height;
    // ARGB8888 is the software renderer's fast path; the read-back converts.
    o->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!o->surface_) return fail(std::string("sdl: cannot create offscreen surface: ") + SDL_GetError());
    o->sdlRenderer_ = SDL_CreateSoftwareRenderer(o->surface_);
    if (!o->sdlRenderer_) return fail(std::string("sdl: cannot create software renderer: ") + SDL_GetError());
    o->renderer_ = std::make_unique<SdlRenderer>(o->sdlRenderer_);
    return o;
}

SdlOffscreen::~SdlOffscreen() {
    renderer_.reset();  // its textures belong to the SDL renderer
    // The renderer draws into the surface, so it has to go before the surface is freed.
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// A failed draw still gets its picture read back into `out`, but the result is false. A failed
// read-back replaces the draw's error.
bool SdlOffscreen::Render(const DrawList& list, Image& out, Rgba8 background, const RenderMapping& mapping) {
    renderer_->Clear(background);
    bool ok = renderer_->Draw(list, mapping);
    if (!ok) lastError_ = renderer_->LastError();
    // SDL may batch draw commands; they must be carried out before the surface's pixels are read.
    SDL_RenderFlush(sdlRenderer_);
    out = Image(width_, height_);
    if (SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                          SDL_PIXELFORMAT_RGBA32, out.pixels.data(), width_ * 4) != 0) {
        lastError_ = std::string("sdl: cannot read back pixels: ") + SDL_GetError();
        return false;
    }
    return ok;
}

}  // namespace vt
