#include "platform/sdl/RendererBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace vt {

// The draw list's vertices go to SDL_RenderGeometry without conversion.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, position) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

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

void PremultiplyPixels(std::span<Rgba8> pixels) {
    for (Rgba8& p : pixels) {
        if (p.a == 255) continue;
        const unsigned a = p.a;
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
        const Rgba8* up = y > 0 ? row - w : nullptr;
        const Rgba8* down = y + 1 < h ? row + w : nullptr;
        for (int x = 0; x < w; ++x) {
            if (row[x].a != 0) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (const Rgba8* line : {up, row, down}) {
                if (!line) continue;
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
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Premultiplied over: src + dst * (1 - src.a), for colour and alpha alike; premultiplied
    // additive: src + dst, the target's alpha kept.
    const SDL_BlendMode over =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode add = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                                         SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    premultiplied_ = !software_ && SDL_SetRenderDrawBlendMode(renderer_, over) == 0 &&
                     SDL_SetRenderDrawBlendMode(renderer_, add) == 0;
    blendAlpha_ = int(premultiplied_ ? over : SDL_BLENDMODE_BLEND);
    blendAdditive_ = int(premultiplied_ ? add : SDL_BLENDMODE_ADD);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BlendMode(blendAlpha_));
}

RendererBackend::~RendererBackend() {
    for (auto& [id, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void RendererBackend::Clear(Rgba8 c) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

SDL_Texture* RendererBackend::Resolve(TextureId id) {
    if (id == kNoTexture) return nullptr;  // SDL draws vertex colours alone
    auto it = cache_.find(id);
    if (it != cache_.end()) {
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
    upload_.pixels.assign(pixels.pixels.begin(), pixels.pixels.end());
    if (premultiplied_)
        PremultiplyPixels(upload_.pixels);
    else if (source->smooth)
        BleedIntoTransparent(upload_);
    const Image& img = upload_;
    // RGBA32 is byte order R, G, B, A on every platform: the layout of Rgba8.
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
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
    bool ok = true;
    if (++drawsSincePurge_ >= 60) {
        drawsSincePurge_ = 0;
        PurgeDeadTextures();
    }
    if (list.commands.empty()) return true;
    const Vertex* verts = list.vertices.data();
    bool identity = m.scale == 1 && m.offsetX == 0 && m.offsetY == 0;
    if (!identity || !premultiplied_) {
        scratch_.resize(list.vertices.size());
        for (size_t i = 0; i < list.vertices.size(); ++i) {
            Vertex v = list.vertices[i];
            v.position = {v.position.x * m.scale + m.offsetX, v.position.y * m.scale + m.offsetY};
            if (!premultiplied_ && v.color.a > 0 && v.color.a < 255) {
                // Straight blending multiplies by alpha itself: divide it back out.
                const unsigned a = v.color.a, half = a / 2;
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
        if (tex)
            SDL_SetTextureBlendMode(tex, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);

        bool clip = cmd.clipped || m.clipToViewport;
        if (clip) {
            RectI r = m.clipToViewport ? m.viewport : RectI{-(1 << 28), -(1 << 28), 1 << 29, 1 << 29};
            if (cmd.clipped) {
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
        if (!tex && software_ && !premultiplied_) {
            if (!DrawFlat(cmd, sdlVerts, vertexCount, list.indices.data(), int(mode))) {
                lastError_ = std::string("sdl: draw failed: ") + SDL_GetError();
                ok = false;
            }
            continue;
        }
        if (SDL_RenderGeometry(renderer_, tex, sdlVerts, vertexCount, list.indices.data() + cmd.firstIndex,
                               cmd.indexCount) != 0) {
            lastError_ = std::string("sdl: draw failed: ") + SDL_GetError();
            ok = false;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    return ok;
}

namespace {

bool SameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The pixels whose centres lie in [a, b): the rule the triangles are filled by.
int FirstPixel(float a) { return int(std::ceil(a - 0.5f)); }

// Two triangles that exactly tile an axis-aligned rectangle: four distinct corners, the
// shared edge a diagonal. Corners come back as top-left, top-right, bottom-left, bottom-right
// (y down).
bool AsRectangle(const SDL_Vertex* v, const int* t, const SDL_Vertex* corner[4]) {
    int ids[4], n = 0, shared[2], ns = 0;
    for (int i = 0; i < 6; ++i) {
        bool seen = false;
        for (int k = 0; k < n; ++k) seen = seen || ids[k] == t[i];
        if (!seen) {
            if (n == 4) return false;
            ids[n++] = t[i];
        }
    }
    if (n != 4) return false;
    for (int i = 0; i < 3; ++i)
        for (int k = 3; k < 6; ++k)
            if (t[i] == t[k] && ns < 2) shared[ns++] = t[i];
    if (ns != 2) return false;
    float x0 = v[ids[0]].position.x, x1 = x0, y0 = v[ids[0]].position.y, y1 = y0;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, v[ids[k]].position.x);
        x1 = std::max(x1, v[ids[k]].position.x);
        y0 = std::min(y0, v[ids[k]].position.y);
        y1 = std::max(y1, v[ids[k]].position.y);
    }
    for (auto& c : std::span(corner, 4)) c = nullptr;
    for (int k = 0; k < 4; ++k) {
        const SDL_FPoint& p = v[ids[k]].position;
        bool left = p.x == x0, top = p.y == y0;
        if ((!left && p.x != x1) || (!top && p.y != y1)) return false;
        const SDL_Vertex*& slot = corner[(top ? 0 : 2) + (left ? 0 : 1)];
        if (slot) return false;
        slot = &v[ids[k]];
    }
    const SDL_FPoint &a = v[shared[0]].position, &b = v[shared[1]].position;
    return a.x != b.x && a.y != b.y;
}

}  // namespace

bool RendererBackend::DrawFlat(const DrawCommand& cmd, const SDL_Vertex* verts, int vertexCount, const int* indices,
                           int blendMode) {
    const auto mode = SDL_BlendMode(blendMode);
    bool ok = true;
    run_.clear();
    auto flush = [&] {
        if (run_.empty()) return;
        SDL_SetRenderDrawBlendMode(renderer_, mode);  // a fill may have changed it
        if (SDL_RenderGeometry(renderer_, nullptr, verts, vertexCount, run_.data(), int(run_.size())) != 0) ok = false;
        run_.clear();
    };
    auto fill = [&](SDL_Color c, int x0, int y0, int x1, int y1) {
        if (c.a == 0 && mode == SDL_BLENDMODE_BLEND) return;
        // Opaque over anything is a plain store, which SDL does fastest.
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 && mode == SDL_BLENDMODE_BLEND ? SDL_BLENDMODE_NONE : mode);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        if (SDL_RenderFillRect(renderer_, &r) != 0) ok = false;
    };
    const int* idx = indices + cmd.firstIndex;
    int i = 0;
    for (; i + 6 <= cmd.indexCount; i += 3) {
        const SDL_Vertex* c[4];
        if (!AsRectangle(verts, idx + i, c)) {
            run_.insert(run_.end(), idx + i, idx + i + 3);
            continue;
        }
        bool solid = SameColor(c[0]->color, c[1]->color) && SameColor(c[0]->color, c[2]->color) &&
                     SameColor(c[0]->color, c[3]->color);
        bool vertical = SameColor(c[0]->color, c[1]->color) && SameColor(c[2]->color, c[3]->color);
        if (!solid && !vertical) {
            run_.insert(run_.end(), idx + i, idx + i + 3);
            continue;
        }
        flush();
        float top = c[0]->position.y, bottom = c[2]->position.y;
        int x0 = FirstPixel(c[0]->position.x), x1 = FirstPixel(c[1]->position.x);
        int y0 = FirstPixel(top), y1 = FirstPixel(bottom);
        if (solid) {
            if (x1 > x0 && y1 > y0) fill(c[0]->color, x0, y0, x1, y1);
        } else {
            // A top-to-bottom gradient, shaded as the triangles would be: row by row at pixel centres.
            const SDL_Color a = c[0]->color, b = c[2]->color;
            for (int y = y0; y < y1 && x1 > x0; ++y) {
                float t = std::clamp((float(y) + 0.5f - top) / (bottom - top), 0.0f, 1.0f);
                auto mix = [t](Uint8 p, Uint8 q) { return Uint8(std::lround(float(p) + (float(q) - float(p)) * t)); };
                fill({mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)}, x0, y, x1, y + 1);
            }
        }
        i += 3;  // the pair's second triangle
    }
    for (; i + 3 <= cmd.indexCount; i += 3) run_.insert(run_.end(), idx + i, idx + i + 3);
    flush();
    return ok;
}

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<OffscreenTarget> {
        if (error) *error = why;
        return nullptr;
    };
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
    return o;
}

OffscreenTarget::~OffscreenTarget() {
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenTarget::Render(const DrawList& list, Image& out, Rgba8 background, const RenderMapping& mapping) {
    bool drawn = Draw(list, background, mapping);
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
