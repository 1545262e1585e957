#include "platform/render/DrawList.h"

#include <cmath>

#include "platform/render/Font.h"

namespace vt {

void DrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    clipStack_.clear();
    breakBatch_ = false;
}

void DrawList::PushClip(RectI rect) {
    clipStack_.push_back(clipStack_.empty() ? rect : RectI::Intersect(clipStack_.back(), rect));
}

void DrawList::PopClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
}

void DrawList::Submit(TextureId texture, BlendMode blend, int indexCount) {
    DrawCommand cmd;
    cmd.texture = texture;
    cmd.blend = blend;
    if (!clipStack_.empty()) {
        cmd.clipped = true;
        cmd.clip = clipStack_.back();
    }
    int first = int(indices.size()) - indexCount;
    if (!breakBatch_ && !commands.empty()) {
        DrawCommand& last = commands.back();
        if (last.SameState(cmd) && last.firstIndex + last.indexCount == first) {
            last.indexCount += indexCount;
            return;
        }
    }
    breakBatch_ = false;
    cmd.firstIndex = first;
    cmd.indexCount = indexCount;
    commands.push_back(cmd);
}

void DrawList::AddTriangles(TextureId texture, BlendMode blend, std::span<const Vertex> verts,
                            std::span<const int> triangleIndices) {
    if (triangleIndices.size() < 3) return;
    int base = int(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    size_t count = triangleIndices.size() - triangleIndices.size() % 3;
    for (size_t i = 0; i < count; ++i) indices.push_back(base + triangleIndices[i]);
    Submit(texture, blend, int(count));
}

void DrawList::AddQuadCorners(TextureId texture, const Vec2 pos[4], const Vec2 uv[4], Color color,
                              BlendMode blend) {
    Rgba8 c = ToRgba8(color);
    if (c.a == 0) return;  // invisible under both blend modes
    const Vertex v[4] = {{pos[0], c, uv[0]}, {pos[1], c, uv[1]}, {pos[2], c, uv[2]}, {pos[3], c, uv[3]}};
    AddTriangles(texture, blend, v, kQuadIndices);
}

void DrawList::AddQuad(TextureId texture, const Affine2& xf, RectF local, RectF uv, Color color,
                       BlendMode blend) {
    const Vec2 pos[4] = {xf.Apply({local.x, local.y}), xf.Apply({local.Right(), local.y}),
                         xf.Apply({local.Right(), local.Bottom()}), xf.Apply({local.x, local.Bottom()})};
    // Local y grows upward while texture v grows downward: the bottom edge samples uv's bottom.
    const Vec2 tex[4] = {{uv.x, uv.Bottom()}, {uv.Right(), uv.Bottom()}, {uv.Right(), uv.y}, {uv.x, uv.y}};
    AddQuadCorners(texture, pos, tex, color, blend);
}

void DrawList::AddRect(RectF rect, Color color, const Affine2& xf, BlendMode blend) {
    AddQuad(Textures::White()->id, xf, rect, {0, 0, 1, 1}, color, blend);
}

namespace {

TextureId SpriteTexture(const Sprite& sprite, const SpriteStyle& style) {
    if (style.texture != kNoTexture) return style.texture;
    return sprite.texture ? sprite.texture->id : Textures::White()->id;
}

}  // namespace

void DrawList::AddSprite(const Sprite& sprite, const Affine2& placed, const SpriteStyle& style) {
    // Flipping mirrors the drawing about the pivot, as a sprite renderer's flip does.
    const Affine2 xf = style.flipX || style.flipY
                           ? placed * Affine2::Scale(style.flipX ? -1.0f : 1.0f, style.flipY ? -1.0f : 1.0f)
                           : placed;
    bool resized = style.size.x != 0 || style.size.y != 0;
    if (resized && sprite.borders.Any()) {
        SpriteStyle unflipped = style;
        unflipped.flipX = unflipped.flipY = false;
        AddSlicedSprite(sprite, xf, style.size, unflipped);
        return;
    }
    float fill = std::clamp(style.fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    Vec2 size = resized ? style.size : sprite.Size();
    RectF local{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y};
    RectF uv = sprite.UvRect();
    if (fill < 1) {
        float cut = 1 - fill;
        switch (style.fillDirection) {
            case FillDirection::BottomUp:  // keep local bottom, i.e. uv's bottom
                local.h *= fill;
                uv.y += uv.h * cut;
                uv.h *= fill;
                break;
            case FillDirection::TopDown:
                local.y += local.h * cut;
                local.h *= fill;
                uv.h *= fill;
                break;
            case FillDirection::LeftToRight:
                local.w *= fill;
                uv.w *= fill;
                break;
            case FillDirection::RightToLeft:
                local.x += local.w * cut;
                local.w *= fill;
                uv.x += uv.w * cut;
                uv.w *= fill;
                break;
        }
    }
    AddQuad(SpriteTexture(sprite, style), xf, local, uv, style.color, style.blend);
}

void DrawList::AddSlicedSprite(const Sprite& sprite, const Affine2& xf, Vec2 size, const SpriteStyle& style) {
    if (size.x <= 0 || size.y <= 0) return;
    const SliceBorders& b = sprite.borders;
    float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 1;
    float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
    // Too small for its corners: shrink the borders in proportion, as UI slicing does.
    if (bl + br > size.x) {
        float k = size.x / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > size.y) {
        float k = size.y / (bb + bt);
        bb *= k;
        bt *= k;
    }
    RectF uv = sprite.UvRect();
    float tw = sprite.texture ? float(std::max(1, sprite.texture->Width())) : 1;
    float th = sprite.texture ? float(std::max(1, sprite.texture->Height())) : 1;
    float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
    const float xs[4] = {x0, x0 + bl, x0 + size.x - br, x0 + size.x};
    const float ys[4] = {y0, y0 + bb, y0 + size.y - bt, y0 + size.y};  // bottom to top
    const float us[4] = {uv.x, uv.x + b.left / tw, uv.Right() - b.right / tw, uv.Right()};
    const float vs[4] = {uv.Bottom(), uv.Bottom() - b.bottom / th, uv.y + b.top / th, uv.y};
    Rgba8 c = ToRgba8(style.color);
    Vertex v[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) v[row * 4 + col] = {xf.Apply({xs[col], ys[row]}), c, {us[col], vs[row]}};
    int idx[54];
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            int i0 = row * 4 + col, i1 = i0 + 1, i2 = i0 + 5, i3 = i0 + 4;
            const int corner[4] = {i0, i1, i2, i3};
            for (int k : kQuadIndices) idx[n++] = corner[k];
        }
    AddTriangles(SpriteTexture(sprite, style), style.blend, v, std::span<const int>(idx, size_t(n)));
}

void DrawList::AddStrip(std::span<const StripPoint> points, const Affine2& xf, BlendMode blend, TextureId texture) {
    // Drop repeated points: they have no direction to offset along.
    std::vector<StripPoint> pts;
    pts.reserve(points.size());
    for (const StripPoint& p : points)
        if (pts.empty() || std::hypot(p.position.x - pts.back().position.x, p.position.y - pts.back().position.y) > 1e-6f)
            pts.push_back(p);
    if (pts.size() < 2) return;
    size_t n = pts.size();
    std::vector<Vec2> dir(n - 1);
    std::vector<float> along(n, 0);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 d = pts[i + 1].position - pts[i].position;
        float len = std::hypot(d.x, d.y);
        dir[i] = d * (1 / len);
        along[i + 1] = along[i] + len;
    }
    float total = along.back();
    std::vector<Vertex> v(n * 2);
    for (size_t i = 0; i < n; ++i) {
        Vec2 din = dir[i == 0 ? 0 : i - 1], dout = dir[i + 1 < n ? i : n - 2];
        Vec2 segNormal{-dout.y, dout.x};
        Vec2 t = din + dout;
        float tl = std::hypot(t.x, t.y);
        Vec2 normal = tl > 1e-6f ? Vec2{-t.y / tl, t.x / tl} : segNormal;
        // Miter join for gentle turns. Past a right angle the miter would shoot out a spike
        // along the path (a trail whose ball turns back does that at every bounce), so there
        // the strip simply turns square at the point.
        float cosHalf = normal.x * segNormal.x + normal.y * segNormal.y;
        float miter = 1;
        if (cosHalf >= 0.7071f) {
            miter = 1 / cosHalf;
        } else {
            normal = segNormal;
        }
        Vec2 off = normal * (pts[i].width * 0.5f * miter);
        Rgba8 c = ToRgba8(pts[i].color);
        float u = total > 0 ? along[i] / total : 0;
        v[2 * i] = {xf.Apply(pts[i].position + off), c, {u, 0}};
        v[2 * i + 1] = {xf.Apply(pts[i].position - off), c, {u, 1}};
    }
    std::vector<int> idx;
    idx.reserve((n - 1) * 6);
    for (int i = 0; i + 1 < int(n); ++i) {
        int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        for (int k : {a, b, d, a, d, c}) idx.push_back(k);
    }
    AddTriangles(texture == kNoTexture ? Textures::White()->id : texture, blend, v, idx);
}

void DrawList::AddPolyline(std::span<const Vec2> points, float width, Color startColor, Color endColor,
                           const Affine2& xf, BlendMode blend) {
    if (points.size() < 2) return;
    std::vector<float> along(points.size(), 0);
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    float total = along.back();
    std::vector<StripPoint> strip(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        strip[i] = {points[i], width, Color::Lerp(startColor, endColor, total > 0 ? along[i] / total : 0)};
    AddStrip(strip, xf, blend);
}

void DrawList::AddText(const Font& font, std::string_view text, const Affine2& xf, const TextStyle& style) {
    if (!font.Atlas()) return;
    // Glyphs share one state, so their quads batch into a single command.
    for (const GlyphQuad& q : font.Layout(text, style))
        AddQuad(font.Atlas()->id, xf, q.local, q.uv, style.color, style.blend);
}

void DrawList::Append(const DrawList& other) {
    int base = int(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (const DrawCommand& cmd : other.commands) {
        for (int i = 0; i < cmd.indexCount; ++i) indices.push_back(base + other.indices[size_t(cmd.firstIndex + i)]);
        if (cmd.clipped) PushClip(cmd.clip);
        Submit(cmd.texture, cmd.blend, cmd.indexCount);
        if (cmd.clipped) PopClip();
    }
}

}  // namespace vt
