/*
 * Draws lists of textured triangles through an SDL renderer along one of two paths, picked when
 * the backend is constructed. On a GPU renderer, Clear acts at once and Draw maps the vertices to
 * the target, resolves each command's texture through a cache and issues the geometry. On SDL's
 * software renderer, Clear only notes a colour; Draw then borrows a block of pixels, lets the
 * rasteriser fill it and hands it back. The offscreen target always takes the second path, writing
 * into its own surface, from which the pixels are then read.
 */
#include "platform/sdl/RendererBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace vt {

// The draw list's vertices go to SDL_RenderGeometry without conversion.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
// Equal sizes alone would let two fields trade places, so each offset is pinned too; the
// reinterpret_cast in Draw rests on all four checks.
static_assert(offsetof(Vertex, position) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

// Takes the smaller of the two axis ratios so that both sides fit. A 1080 x 1920 screen in a 1920
// x 1080 target gets min(1.78, 0.5625) = 0.5625, so 607.5 rounds to a width of 608, the height is
// 1080 and the offset is (656, 0).
RenderMapping RenderMapping::Letterbox(int vw, int vh, int tw, int th) {
    RenderMapping m;
    // A size of zero, as a target may briefly have, gives the one-to-one mapping: its scale stays
    // 1, so callers such as WindowToVirtual can divide by it.
    if (vw <= 0 || vh <= 0 || tw <= 0 || th <= 0) return m;
    m.scale = std::min(float(tw) / float(vw), float(th) / float(vh));
    int w = int(std::lround(float(vw) * m.scale)), h = int(std::lround(float(vh) * m.scale));
    // Whole-pixel offsets keep the viewport and the shifted vertices in step; an odd spare pixel
    // ends up on the right or at the bottom.
    int x = (tw - w) / 2, y = (th - h) / 2;
    m.offsetX = float(x);
    m.offsetY = float(y);
    m.clipToViewport = true;
    m.viewport = {x, y, w, h};
    return m;
}

void PremultiplyPixels(std::span<Rgba8> pixels) {
    for (Rgba8& p : pixels) {
        if (p.a == 255) continue;
        const unsigned a = p.a;
        // Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 = 100.
        // Alpha 0 turns any colour black.
        p.r = uint8_t((p.r * a + 127) / 255);
        p.g = uint8_t((p.g * a + 127) / 255);
        p.b = uint8_t((p.b * a + 127) / 255);
    }
}

void BleedIntoTransparent(Image& image) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return;
    // Filtering reads 2 x 2 texels, so only the transparent ring touching visible texels is
    // ever mixed with them: one pass, reading the original alphas (a filled texel keeps 0).
    for (int y = 0; y < h; ++y) {
        const Rgba8* row = &image.At(0, y);
        // Stepping by w relies on rows lying one after another without padding; null marks a row
        // beyond the image's edge.
        const Rgba8* up = y > 0 ? row - w : nullptr;
        const Rgba8* down = y + 1 < h ? row + w : nullptr;
        for (int x = 0; x < w; ++x) {
            if (row[x].a != 0) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (const Rgba8* line : {up, row, down}) {
                if (!line) continue;
                // The column range is cut at the image's sides. It includes the texel itself,
                // which drops out below because its alpha is 0.
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    const Rgba8 c = line[nx];
                    if (c.a == 0) continue;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            }
            // Written in place: a texel given a colour keeps alpha 0, so it never counts as a
            // neighbour of the next one.
            if (n > 0) image.At(x, y) = Rgba8{uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), 0};
        }
    }
}

RendererBackend::RendererBackend(SDL_Renderer* renderer, TextureLookup lookup)
    : renderer_(renderer), lookup_(std::move(lookup)) {
    SDL_RendererInfo info{};
    // If SDL cannot describe the renderer, it counts as not software and the geometry path is
    // used.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Premultiplied over: src + dst * (1 - src.a), for colour and alpha alike; premultiplied
    // additive: src + dst, the target's alpha kept.
    const SDL_BlendMode over =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode add = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                                         SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    // Setting a mode is the probe: SDL returns an error for one the renderer cannot do. Both must
    // pass, because this single flag also decides how textures are uploaded and whether vertex
    // colours are divided by alpha.
    premultiplied_ = !software_ && SDL_SetRenderDrawBlendMode(renderer_, over) == 0 &&
                     SDL_SetRenderDrawBlendMode(renderer_, add) == 0;
    blendAlpha_ = int(premultiplied_ ? over : SDL_BLENDMODE_BLEND);
    blendAdditive_ = int(premultiplied_ ? add : SDL_BLENDMODE_ADD);
    // The probe may have left the additive mode set, so the draw mode goes back to the ordinary
    // one.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BlendMode(blendAlpha_));
}

// Must run while the SDL renderer still exists, since destroying that frees its textures as well;
// both owners in this program reset the backend first.
RendererBackend::~RendererBackend() {
    if (frame_) SDL_DestroyTexture(frame_);
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void RendererBackend::Clear(Rgba8 c) {
    if (software_) {
        // Cleared with the next Draw, and only where the frame leaves something to see.
        pendingClear_ = c;
        // A second Clear before the next Draw simply replaces the colour.
        clearPending_ = true;
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

// Returns the SDL copy of a texture, making it on first use. Null for a real id means there is
// nothing to draw with, and Draw skips that command.
SDL_Texture* RendererBackend::Resolve(TextureId id) {
    if (id == kNoTexture) return nullptr;  // SDL draws vertex colours alone
    auto it = cache_.find(id);
    if (it != cache_.end()) {
        // The cache holds only a weak reference, so an expired one shows that the texture is gone;
        // its SDL copy is destroyed here rather than waiting for the next purge.
        if (!it->second.source.expired()) return it->second.texture;
        SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
        return nullptr;
    }
    TextureRef source = lookup_ ? lookup_(id) : nullptr;
    if (!source || source->Width() <= 0 || source->Height() <= 0) return nullptr;
    const Image& pixels = source->Pixels();  // painted now if it was not yet
    // Pictures are kept straight; the renderer gets them premultiplied, or straight with their
    // edges' colours spread outward where it can only blend straight.
    upload_.width = pixels.width;
    upload_.height = pixels.height;
    // The steps below change pixels, so they work on a copy and the source picture stays straight.
    // The buffer is a member so that its storage can serve the next upload.
    upload_.pixels.assign(pixels.pixels.begin(), pixels.pixels.end());
    // Only smooth textures need the bleeding: nearest sampling never mixes a texel with its
    // neighbours.
    if (premultiplied_)
        PremultiplyPixels(upload_.pixels);
    else if (source->smooth)
        BleedIntoTransparent(upload_);
    const Image& img = upload_;
    // RGBA32 is byte order R, G, B, A on every platform: the layout of Rgba8.
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    // Nothing is cached on failure, so the next Draw that uses this texture tries again.
    if (!tex) {
        lastError_ = std::string("sdl: cannot create texture '") + source->name + "': " + SDL_GetError();
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, img.pixels.data(), img.width * 4);
    SDL_SetTextureScaleMode(tex, source->smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // The renderer holds the pixels now: a picture that can be painted again drops its copy.
    source->ReleasePixels();
    cache_[id] = {tex, source};
    return tex;
}

void RendererBackend::PurgeDeadTextures() {
    // The rasteriser keeps a cache of its own, so both are swept.
    raster_.PurgeDeadTextures();
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RendererBackend::Draw(const DrawList& list, const RenderMapping& m) {
    if (software_) {
        PixelTarget t;
        if (!BeginFrame(t)) return false;
        const RectI all{0, 0, t.width, t.height};
        // The clear colour is passed only if Clear was called since the last drawn frame;
        // otherwise the pointer is null.
        raster_.Draw(list, t, m.scale, m.offsetX, m.offsetY, m.clipToViewport ? m.viewport : all,
                     clearPending_ ? &pendingClear_ : nullptr);
        clearPending_ = false;
        return EndFrame();
    }
    bool ok = true;
    // Counted before the empty-list return, so that frames with nothing to draw still lead to a
    // purge on every 60th call.
    if (++drawsSincePurge_ >= 60) {
        drawsSincePurge_ = 0;
        PurgeDeadTextures();
    }
    if (list.commands.empty()) return true;
    const Vertex* verts = list.vertices.data();
    bool identity = m.scale == 1 && m.offsetX == 0 && m.offsetY == 0;
    // The list's own vertices can be used only if neither position nor colour has to change.
    // Colours change on a renderer that is not SDL's software one yet refused the custom blend
    // modes.
    if (!identity || !premultiplied_) {
        scratch_.resize(list.vertices.size());
        for (size_t i = 0; i < list.vertices.size(); ++i) {
            Vertex v = list.vertices[i];
            v.position = {v.position.x * m.scale + m.offsetX, v.position.y * m.scale + m.offsetY};
            // Alpha 0 cannot be divided by, and at 255 both forms are the same.
            if (!premultiplied_ && v.color.a > 0 && v.color.a < 255) {
                // Straight blending multiplies by alpha itself: divide it back out.
                const unsigned a = v.color.a, half = a / 2;
                // A stored 64 at alpha 128 becomes (16320 + 64) / 128 = 128, which blending halves
                // again. A colour brighter than its alpha, such as 200 at 100, would give 510 and
                // is held at 255.
                v.color.r = uint8_t(std::min(255u, (v.color.r * 255u + half) / a));
                v.color.g = uint8_t(std::min(255u, (v.color.g * 255u + half) / a));
                v.color.b = uint8_t(std::min(255u, (v.color.b * 255u + half) / a));
            }
            scratch_[i] = v;
        }
        verts = scratch_.data();
    }
    const auto* sdlVerts = reinterpret_cast<const SDL_Vertex*>(verts);
    int vertexCount = int(list.vertices.size());
    const TextureId white = Textures::White()->id;
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.indexCount <= 0) continue;
        SDL_Texture* tex = nullptr;
        // Plain white times the vertex colour is the vertex colour: no texture needed.
        if (cmd.texture != kNoTexture && cmd.texture != white) {
            tex = Resolve(cmd.texture);
            if (!tex) continue;  // the texture died before this frame was drawn
        }
        SDL_BlendMode mode = SDL_BlendMode(cmd.blend == BlendMode::Additive ? blendAdditive_ : blendAlpha_);
        // SDL takes the blend mode from the texture if there is one, otherwise from the renderer's
        // draw state.
        if (tex)
            SDL_SetTextureBlendMode(tex, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);

        bool clip = cmd.clipped || m.clipToViewport;
        if (clip) {
            // Without a viewport, start from a rectangle reaching 2^28 pixels each way from the
            // origin: larger than any target, yet its edges still fit an int.
            RectI r = m.clipToViewport ? m.viewport : RectI{-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
            if (cmd.clipped) {
                // Command clips are in list coordinates while SDL clips in target pixels, so they
                // go through the same scale and offset as the vertices.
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
            // The clip is renderer state, so one left by an earlier command has to be lifted.
            SDL_RenderSetClipRect(renderer_, nullptr);
        }
        // The whole vertex array goes with every command, so indices count from the list's first
        // vertex; only the index range differs. A failed command is noted and the rest are still
        // drawn.
        if (SDL_RenderGeometry(renderer_, tex, sdlVerts, vertexCount, list.indices.data() + cmd.firstIndex,
                               cmd.indexCount) != 0) {
            lastError_ = std::string("sdl: draw failed: ") + SDL_GetError();
            ok = false;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    return ok;
}

bool RendererBackend::BeginFrame(PixelTarget& t) {
    if (direct_) {
        // SDL gives the pitch in bytes and the target wants it in 32-bit pixels: rows padded to
        // 4096 bytes have a stride of 1024, even if the picture is only 1000 wide.
        t = {static_cast<uint32_t*>(direct_->pixels), direct_->w, direct_->h, direct_->pitch / 4};
        return true;
    }
    // A frame that is still open hands out the same memory instead of locking the texture twice.
    if (locked_) {
        t = locked_Target_;
        return true;
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    // Rebuilt whenever the output size changes, as on a window resize. After a failed creation
    // frame_ is null, so the next frame tries again.
    if (!frame_ || w != frameW_ || h != frameH_) {
        if (frame_) SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!frame_) {
            lastError_ = std::string("sdl: cannot create the frame texture: ") + SDL_GetError();
            return false;
        }
        // The frame replaces what is on the target, so it is copied without blending.
        SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
        frameW_ = w;
        frameH_ = h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) {
        lastError_ = std::string("sdl: cannot lock the frame texture: ") + SDL_GetError();
        return false;
    }
    locked_ = true;
    locked_Target_ = {static_cast<uint32_t*>(pixels), w, h, pitch / 4};
    t = locked_Target_;
    return true;
}

bool RendererBackend::EndFrame() {
    // With a direct surface nothing was locked: the pixels are already where they belong.
    if (!locked_) return true;
    locked_ = false;
    // Unlocking is what passes the written pixels to SDL, so it has to come before the copy.
    SDL_UnlockTexture(frame_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderCopy(renderer_, frame_, nullptr, nullptr) != 0) {
        lastError_ = std::string("sdl: draw failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<OffscreenTarget> {
        if (error) *error = why;
        return nullptr;
    };
    // At the upper limit the surface takes 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return fail("sdl: bad offscreen size");
    std::unique_ptr<OffscreenTarget> o(new OffscreenTarget);
    o->width_ = width;
    o->height_ = height;
    // XRGB8888 is the software renderer's fast path, and has no alpha to lose: blending
    // straight alpha into an alpha channel rounds it below opaque (to 253 or 254) wherever
    // something translucent was drawn, and a screenshot must be opaque everywhere.
    o->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!o->surface_) return fail(std::string("sdl: cannot create offscreen surface: ") + SDL_GetError());
    o->sdlRenderer_ = SDL_CreateSoftwareRenderer(o->surface_);
    if (!o->sdlRenderer_) return fail(std::string("sdl: cannot create software renderer: ") + SDL_GetError());
    o->renderer_ = std::make_unique<RendererBackend>(o->sdlRenderer_);
    // This surface is the SDL renderer's own target, so frames need neither a streaming texture
    // nor a final copy.
    o->renderer_->DrawInto(o->surface_);
    return o;
}

OffscreenTarget::~OffscreenTarget() {
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    // Freed last, because the SDL renderer draws into it.
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenTarget::Render(const DrawList& list, Image& out, Rgba8 background, const RenderMapping& mapping) {
    bool drawn = Draw(list, background, mapping);
    // Reading comes first in the condition so that a failed draw still fills the image with
    // whatever was drawn.
    return ReadPixels(out) && drawn;
}

bool OffscreenTarget::Draw(const DrawList& list, Rgba8 background, const RenderMapping& mapping) {
    renderer_->Clear(background);
    bool ok = renderer_->Draw(list, mapping);
    if (!ok) lastError_ = renderer_->LastError();
    // SDL queues draws; the software renderer rasterises them here.
    SDL_RenderFlush(sdlRenderer_);
    return ok;
}

// Reads the surface's memory directly, not through the renderer, so it relies on Draw having
// flushed. The source format has no alpha, and the conversion fills in 255.
bool OffscreenTarget::ReadPixels(Image& out) {
    out = Image(width_, height_);
    if (SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                          SDL_PIXELFORMAT_RGBA32, out.pixels.data(), width_ * 4) != 0) {
        lastError_ = std::string("sdl: cannot read back pixels: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace vt
