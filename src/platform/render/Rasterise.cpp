/*
 * Draws a list's triangles into an RGBA8 picture in float arithmetic, one pixel at a time and in
 * list order, so later commands blend over earlier ones. RasteriseDrawList settles each command's
 * texture and clip, then passes its index triples to DrawTriangle. That tests pixel centres
 * against the three edges, interpolates colour and texture coordinates, samples and blends.
 * Colours stay premultiplied from sampling through to the blend.
 */
#include "platform/render/Rasterise.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

struct Px {
    float r, g, b, a;
};

// Premultiplied, so that filtering does not bleed the colour of transparent texels.
Px Premultiplied(Rgba8 c) {
    float a = c.a / 255.0f;
    return {c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a};
}

// Coordinates outside 0..1 repeat the border texel instead of wrapping; u = 1 lands on index width
// and is clamped back to the last column.
Px SampleNearest(const Image& img, float u, float v) {
    int x = std::clamp(int(std::floor(u * float(img.width))), 0, img.width - 1);
    int y = std::clamp(int(std::floor(v * float(img.height))), 0, img.height - 1);
    return Premultiplied(img.At(x, y));
}

// The half-texel shift puts texel centres on whole numbers. In a picture 4 wide, u = 0.5 gives x =
// 1.5, an equal mix of texels 1 and 2; u = 0 gives -0.5, where both indices clamp to texel 0.
Px SampleBilinear(const Image& img, float u, float v) {
    float x = u * float(img.width) - 0.5f, y = v * float(img.height) - 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    int x0 = std::clamp(int(fx), 0, img.width - 1), x1 = std::clamp(int(fx) + 1, 0, img.width - 1);
    int y0 = std::clamp(int(fy), 0, img.height - 1), y1 = std::clamp(int(fy) + 1, 0, img.height - 1);
    Px p00 = Premultiplied(img.At(x0, y0)), p10 = Premultiplied(img.At(x1, y0));
    Px p01 = Premultiplied(img.At(x0, y1)), p11 = Premultiplied(img.At(x1, y1));
    auto mix = [&](float a, float b, float c, float d) {
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b),
            mix(p00.a, p10.a, p01.a, p11.a)};
}

// Twice the signed area of the triangle a, b, p: zero on the line through a and b, with opposite
// signs on its two sides.
float Edge(Vec2 a, Vec2 b, float px, float py) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); }

// A pixel centre exactly on an edge belongs to one side only, so triangles sharing that
// edge (the diagonal of every quad) do not blend it twice. The two triangles walk a shared
// edge in opposite directions, so any rule that is asymmetric in direction works.
bool OwnsEdge(Vec2 a, Vec2 b) { return b.y > a.y || (b.y == a.y && b.x < a.x); }

// Clamping makes additive sums above 1 saturate at 255 instead of wrapping round.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Takes either winding. The clip must lie inside the target, because pixels are written without a
// bounds check; a null texture leaves the plain vertex colour.
void DrawTriangle(const Vertex& v0in, const Vertex& v1in, const Vertex& v2in, const Image* tex, bool smooth, BlendMode blend,
                  RectI clip, Image& target) {
    const Vertex* v[3] = {&v0in, &v1in, &v2in};
    float area = Edge(v[0]->position, v[1]->position, v[2]->position.x, v[2]->position.y);
    // The area is divided by below, and a NaN would slip past both the zero and the sign
    // comparison.
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
        // Swapping two corners reverses the winding, so inside always means three non-negative
        // weights. The pointers are swapped, so colours and texture coordinates move with their
        // positions.
        std::swap(v[1], v[2]);
        area = -area;
    }
    Vec2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;
    float minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
    float minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
    // Both ends are inclusive. The box may be a pixel too wide, as the edge tests below decide
    // coverage.
    int x0 = std::max(clip.x, int(std::floor(minX))), x1 = std::min(clip.x + clip.w - 1, int(std::ceil(maxX)));
    int y0 = std::max(clip.y, int(std::floor(minY))), y1 = std::min(clip.y + clip.h - 1, int(std::ceil(maxY)));
    if (x0 > x1 || y0 > y1) return;
    bool own0 = OwnsEdge(p1, p2), own1 = OwnsEdge(p2, p0), own2 = OwnsEdge(p0, p1);
    Px c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = {v[i]->color.r / 255.0f, v[i]->color.g / 255.0f, v[i]->color.b / 255.0f, v[i]->color.a / 255.0f};
    float inv = 1 / area;
    for (int y = y0; y <= y1; ++y) {
        float py = float(y) + 0.5f;
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f;
            // Each weight comes from the edge opposite its corner, and the three add up to the
            // area. For corners (0,0), (4,0), (0,4) the area is 16; the centre (0.5, 0.5) gives
            // 12, 2 and 2, hence shares of 0.75, 0.125 and 0.125.
            float w0 = Edge(p1, p2, px, py), w1 = Edge(p2, p0, px, py), w2 = Edge(p0, p1, px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            float l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
            Px vc{c[0].r * l0 + c[1].r * l1 + c[2].r * l2, c[0].g * l0 + c[1].g * l1 + c[2].g * l2,
                  c[0].b * l0 + c[1].b * l1 + c[2].b * l2, c[0].a * l0 + c[1].a * l1 + c[2].a * l2};
            Px t{1, 1, 1, 1};
            if (tex) {
                float u = v[0]->uv.x * l0 + v[1]->uv.x * l1 + v[2]->uv.x * l2;
                float w = v[0]->uv.y * l0 + v[1]->uv.y * l1 + v[2]->uv.y * l2;
                t = smooth ? SampleBilinear(*tex, u, w) : SampleNearest(*tex, u, w);
            }
            // Source, premultiplied: texture (premultiplied as sampled) times the vertex colour
            // (premultiplied in the list).
            float sa = t.a * vc.a;
            float sr = t.r * vc.r, sg = t.g * vc.g, sb = t.b * vc.b;
            // Alpha alone can't decide this: a premultiplied colour with zero alpha still adds
            // light.
            if (sa <= 0 && sr <= 0 && sg <= 0 && sb <= 0) continue;
            Rgba8& d = target.At(x, y);
            float dr = d.r / 255.0f, dg = d.g / 255.0f, db = d.b / 255.0f, da = d.a / 255.0f;
            if (blend == BlendMode::Alpha) {
                d = {ToByte(sr + dr * (1 - sa)), ToByte(sg + dg * (1 - sa)), ToByte(sb + db * (1 - sa)),
                     ToByte(sa + da * (1 - sa))};
            } else {
                // Additive blending leaves the target's alpha alone.
                d = {ToByte(dr + sr), ToByte(dg + sg), ToByte(db + sb), d.a};
            }
        }
    }
}

}  // namespace

void RasteriseDrawList(const DrawList& list, Image& target, const TextureLookup& lookup) {
    if (target.Empty()) return;
    RectI full{0, 0, target.width, target.height};
    for (const DrawCommand& cmd : list.commands) {
        TextureRef texture;
        if (cmd.texture != kNoTexture) {
            // A texture that can't be found drops the whole command, while kNoTexture draws it in
            // vertex colours.
            texture = lookup ? lookup(cmd.texture) : nullptr;
            if (!texture) continue;
        }
        const Image* img = texture && texture->Width() > 0 && texture->Height() > 0 ? &texture->Pixels() : nullptr;
        // Intersecting with the full picture keeps DrawTriangle's writes inside the target.
        RectI clip = cmd.clipped ? RectI::Intersect(full, cmd.clip) : full;
        if (clip.Empty()) continue;
        // Leftover indices that don't make a triple are ignored: 8 indices draw two triangles.
        for (int i = 0; i + 2 < cmd.indexCount; i += 3) {
            size_t k = size_t(cmd.firstIndex + i);
            int a = list.indices[k], b = list.indices[k + 1], c = list.indices[k + 2];
            // A bad index costs only its own triangle.
            if (a < 0 || b < 0 || c < 0 || size_t(std::max({a, b, c})) >= list.vertices.size()) continue;
            DrawTriangle(list.vertices[size_t(a)], list.vertices[size_t(b)], list.vertices[size_t(c)], img,
                         texture ? texture->smooth : true, cmd.blend,
                         clip, target);
        }
    }
}

}  // namespace vt
