/*
 * Turns shapes, sprites, strips and text into vertices, indices and draw commands. Sprites,
 * rectangles and glyphs narrow down to premultiplied quads, while sliced sprites, strips and raw
 * triangles write the buffers themselves. Either way vertices and indices go in first and Submit
 * comes last, because it takes the newest indices in the buffer as the ones to draw. Submit then
 * lengthens the last command or, through SubmitSlow, may open another, depending on texture, blend
 * mode, the clip on top of the stack and any pending batch break.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Font.h"

namespace vt {

// Besides the geometry this drops state that outlasts a single shape: leftover clips, a pending
// break and culling. A list reused for another frame starts from its defaults.
void DrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    clipStack_.clear();
    breakBatch_ = false;
    culling_ = false;
}

void DrawList::PushClip(RectI rect) {
    // Each entry is already the intersection with those below it, so the top alone is the clip in
    // force. Pushing x 0 to 100 and then x 50 to 150 stores 50 to 100, and popping brings back 0
    // to 100 with nothing recomputed.
    clipStack_.push_back(clipStack_.empty() ? rect : RectI::Intersect(clipStack_.back(), rect));
}

void DrawList::PopClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
}

// Takes what Submit's short path leaves: a pending break, a clip in force, a change of state or
// the first command of the list.
void DrawList::SubmitSlow(TextureId texture, BlendMode blend, int indexCount) {
    DrawCommand cmd;
    cmd.texture = texture;
    cmd.blend = blend;
    if (!clipStack_.empty()) {
        cmd.clipped = true;
        cmd.clip = clipStack_.back();
    }
    // The indices are in the buffer by now, so the run starts that many back: with 18 in the
    // buffer and 6 just added, it starts at 12.
    int first = int(indices.size()) - indexCount;
    if (!breakBatch_ && !commands.empty()) {
        DrawCommand& last = commands.back();
        // A command is one unbroken run of indices, so equal state is not enough: the new run must
        // also begin exactly where the last one ends.
        if (last.SameState(cmd) && last.firstIndex + last.indexCount == first) {
            last.indexCount += indexCount;
            return;
        }
    }
    // A break is used up by the one submission that opens a command; later ones may merge again.
    breakBatch_ = false;
    cmd.firstIndex = first;
    cmd.indexCount = indexCount;
    commands.push_back(cmd);
}

// All of `verts` is copied, whether referenced or not, and each index must be below its size.
// Culling is not applied here.
void DrawList::AddTriangles(TextureId texture, BlendMode blend, std::span<const Vertex> verts,
                            std::span<const int> triangleIndices) {
    if (triangleIndices.size() < 3) return;
    // Read before the vertices go in. The caller counts from zero, so with 40 vertices present its
    // index 2 becomes 42.
    int base = int(vertices.size());
    std::copy(verts.begin(), verts.end(), vertices.Extend(verts.size()));
    // One or two indices left over at the end form no triangle and are dropped: 8 become 6.
    const size_t count = triangleIndices.size() - triangleIndices.size() % 3;
    int* idx = indices.Extend(count);
    for (size_t i = 0; i < count; ++i) idx[i] = base + triangleIndices[i];
    Submit(texture, blend, int(count));
}

void DrawList::AddQuadCorners(TextureId texture, const Vec2 pos[4], const Vec2 uv[4], Color color,
                              BlendMode blend) {
    // The test follows the conversion, so an alpha too small for eight bits, such as 0.001, is
    // skipped too.
    const Rgba8 c = PremultipliedRgba8(color);
    if (c.a == 0) return;  // no alpha is no colour either: invisible under both blend modes
    AddQuadPremultiplied(texture, pos, uv, c, blend);
}

void DrawList::AddQuadPremultiplied(TextureId texture, const Vec2 pos[4], const Vec2 uv[4], Rgba8 c, BlendMode blend) {
    // Decided before anything is written, so a skipped quad leaves buffers and commands as they
    // were and its neighbours can still share a command.
    if (culling_ && Culled(pos[0], pos[1], pos[2], pos[3])) return;
    const int base = int(vertices.size());
    Vertex* v = vertices.Extend(4);
    for (int k = 0; k < 4; ++k) v[k] = {pos[k], c, uv[k]};
    int* idx = indices.Extend(6);
    for (int k = 0; k < 6; ++k) idx[k] = base + kQuadIndices[k];
    Submit(texture, blend, 6);
}

void DrawList::AddQuadPremultiplied(TextureId texture, const Affine2& xf, const RectF& local, const RectF& uv, Rgba8 c,
                                    BlendMode blend) {
    const float x0 = local.x, y0 = local.y, x1 = local.Right(), y1 = local.Bottom();
    // All four corners are transformed, since `xf` may rotate or skew. Their order, bottom-left,
    // bottom-right, top-right, top-left, is the one kQuadIndices expects.
    const Vec2 p0 = xf.Apply({x0, y0}), p1 = xf.Apply({x1, y0}), p2 = xf.Apply({x1, y1}), p3 = xf.Apply({x0, y1});
    // The cull area is in target pixels, so the test has to wait for the transformed corners.
    if (culling_ && Culled(p0, p1, p2, p3)) return;
    PutQuad(texture, p0, p1, p2, p3, uv, c, blend);
}

void DrawList::AddQuad(TextureId texture, const Affine2& xf, RectF local, RectF uv, Color color,
                       BlendMode blend) {
    const Rgba8 c = PremultipliedRgba8(color);
    if (c.a == 0) return;  // no alpha is no colour either: invisible under both blend modes
    AddQuadPremultiplied(texture, xf, local, uv, c, blend);
}

void DrawList::AddRect(RectF rect, Color color, const Affine2& xf, BlendMode blend) {
    AddQuad(Textures::White()->id, xf, rect, {0, 0, 1, 1}, color, blend);
}

namespace {

TextureId SpriteTexture(const Sprite& sprite, const SpriteStyle& style) {
    if (style.texture != kNoTexture) return style.texture;
    // A sprite without a texture is drawn with the white one, not skipped.
    return sprite.texture ? sprite.texture->id : Textures::White()->id;
}

}  // namespace

// Ends as a single quad, or goes to AddSlicedSprite when a size is given and the sprite has
// borders. The flip's scale acts before `placed`, on coordinates measured from the pivot, so the
// pivot stays where it is.
void DrawList::AddSprite(const Sprite& sprite, const Affine2& placed, const SpriteStyle& style) {
    // Flipping mirrors the drawing about the pivot, as a sprite renderer's flip does.
    const Affine2 xf = style.flipX || style.flipY
                           ? placed * Affine2::Scale(style.flipX ? -1.0f : 1.0f, style.flipY ? -1.0f : 1.0f)
                           : placed;
    bool resized = style.size.x != 0 || style.size.y != 0;
    if (resized && sprite.borders.Any()) {
        // The mirroring is already in `xf`, so the style handed on must not ask for it again.
        SpriteStyle unflipped = style;
        unflipped.flipX = unflipped.flipY = false;
        AddSlicedSprite(sprite, xf, style.size, unflipped);
        return;
    }
    float fill = std::clamp(style.fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    Vec2 size = resized ? style.size : sprite.Size();
    // Places the pivot at the local origin: pivot (0.5, 0) with size 2 by 1 spans x -1 to 1 and y
    // 0 to 1.
    RectF local{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y};
    RectF uv = sprite.UvRect();
    if (fill < 1) {
        // The rectangle and its UVs lose the same share, so the picture is cropped, not squeezed.
        // Offsets are added before the extents shrink, as they need the full extent. BottomUp at
        // 0.25 with uv.y 0 and uv.h 1 gives uv.y 0.75 and uv.h 0.25, the lowest quarter of the
        // image.
        float cut = 1 - fill;
        switch (style.fillDirection) {
            case FillDirection::BottomUp:  // keep local bottom, i.e. uv's bottom
                local.h *= fill;
                uv.y += uv.h * cut;
                uv.h *= fill;
                break;
            case FillDirection::TopDown:
                // Local y is the bottom edge and has to rise, while uv.y is the top edge and
                // stays. At height 2 and fill 0.25 the bottom rises by 1.5.
                local.y += local.h * cut;
                local.h *= fill;
                uv.h *= fill;
                break;
            case FillDirection::LeftToRight:
                local.w *= fill;
                uv.w *= fill;
                break;
            case FillDirection::RightToLeft:
                // Local x and texture u both grow to the right, so here both rectangles shift by
                // the cut share.
                local.x += local.w * cut;
                local.w *= fill;
                uv.x += uv.w * cut;
                uv.w *= fill;
                break;
        }
    }
    const Rgba8 c = PremultipliedRgba8(style.color);
    if (c.a == 0) return;
    AddQuadPremultiplied(SpriteTexture(sprite, style), xf, local, uv, c, style.blend);
}

// Builds a grid of four by four shared vertices and indexes up to nine quads over it, submitted as
// one run. Fill and culling play no part.
void DrawList::AddSlicedSprite(const Sprite& sprite, const Affine2& xf, Vec2 size, const SpriteStyle& style) {
    if (size.x <= 0 || size.y <= 0) return;
    const SliceBorders& b = sprite.borders;
    float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 1;
    // These are the borders in local units. `b` stays in texels for the UVs below, so borders that
    // shrink squeeze their part of the image instead of cropping it.
    float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
    // Too small for its corners: shrink the borders in proportion, as UI slicing does.
    if (bl + br > size.x) {
        // Borders of 30 and 10 in a width of 20 give k = 0.5, hence 15 and 5, which leaves nothing
        // for the middle column.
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
    // At least 1, because the borders are divided by it.
    float tw = sprite.texture ? float(std::max(1, sprite.texture->Width())) : 1;
    float th = sprite.texture ? float(std::max(1, sprite.texture->Height())) : 1;
    float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
    const float xs[4] = {x0, x0 + bl, x0 + size.x - br, x0 + size.x};
    const float ys[4] = {y0, y0 + bb, y0 + size.y - bt, y0 + size.y};  // bottom to top
    const float us[4] = {uv.x, uv.x + b.left / tw, uv.Right() - b.right / tw, uv.Right()};
    // Runs from the bottom of the UV rectangle to its top, so that vs[row] belongs to ys[row]
    // although v grows downward.
    const float vs[4] = {uv.Bottom(), uv.Bottom() - b.bottom / th, uv.y + b.top / th, uv.y};
    // Slices of no width or height are left out; the sixteen corners go in all the same.
    bool colDrawn[3], rowDrawn[3];
    int cols = 0, rows = 0;
    for (int k = 0; k < 3; ++k) {
        // Stores the flag and adds it as 0 or 1 in one go.
        cols += colDrawn[k] = xs[k + 1] > xs[k];
        rows += rowDrawn[k] = ys[k + 1] > ys[k];
    }
    if (cols == 0 || rows == 0) return;
    const Rgba8 c = PremultipliedRgba8(style.color);
    const int base = int(vertices.size());
    Vertex* v = vertices.Extend(16);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) v[row * 4 + col] = {xf.Apply({xs[col], ys[row]}), c, {us[col], vs[row]}};
    // Exact, because the loop below fills this many and Submit counts back by it: 54 for all nine
    // slices, 36 when one column is missing.
    const int count = 6 * cols * rows;
    int* idx = indices.Extend(size_t(count));
    for (int row = 0; row < 3; ++row) {
        if (!rowDrawn[row]) continue;
        for (int col = 0; col < 3; ++col) {
            if (!colDrawn[col]) continue;
            // kQuadIndices over the slice's corners: bottom-left b, bottom-right b + 1,
            // top-right b + 5, top-left b + 4.
            const int b = base + row * 4 + col;
            idx[0] = b, idx[1] = b + 1, idx[2] = b + 4, idx[3] = b + 1, idx[4] = b + 5, idx[5] = b + 4;
            idx += 6;
        }
    }
    Submit(SpriteTexture(sprite, style), style.blend, count);
}

namespace {

float Length(Vec2 d) { return std::hypot(d.x, d.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Positive when `b` lies counter-clockwise of `a` with y up, which is a left turn.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// A quarter turn counter-clockwise, (1, 0) to (0, 1). Length is kept, so a unit direction gives a
// unit normal.
Vec2 LeftOf(Vec2 d) { return {-d.y, d.x}; }
Vec2 Rotated(Vec2 v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A mitre longer than twice the half-width is a spike, not a corner.
constexpr float kMinMitreCos = 0.5f;
// How far a mitre's inner corner may slide along a neighbouring segment, as a share of that
// segment: past a half, the corners of the two ends of one segment could cross.
constexpr float kMaxInnerReach = 0.45f;
// Round joins are fans of steps no wider than this.
constexpr float kJoinStep = 3.14159265f / 8;

}  // namespace

// Takes the left vertex of each pair and relies on the right one directly following it, as
// emitPair arranges. The indices are relative to the strip until AddStrip adds its base.
void DrawList::JoinPairs(int a, int c) {
    const int b = a + 1, d = c + 1;
    for (int k : {a, b, d, a, d, c}) indices.push_back(k);
}

// Walks the points once, emitting a left and right vertex pair at each and joining it to the pair
// before. An inner point gets one shared mitred pair, or two square pairs with a fan between them.
// Fewer than two distinct points draw nothing.
void DrawList::AddStrip(std::span<const StripPoint> points, const Affine2& xf, BlendMode blend, TextureId texture) {
    // Drop repeated points: they have no direction to offset along.
    std::vector<StripPoint>& pts = stripScratch_;
    // Clears the scratch, so `points` must not refer to it. AddPolyline fills a separate vector
    // for this reason.
    pts.clear();
    // Measured against the last point kept, which guarantees that the segment lengths divided by
    // below are not zero. Of a repeated point, the first width and colour win.
    for (const StripPoint& p : points)
        if (pts.empty() || Length(p.position - pts.back().position) > 1e-6f) pts.push_back(p);
    if (pts.size() < 2) return;
    const size_t n = pts.size();
    float total = 0;
    for (size_t i = 0; i + 1 < n; ++i) total += Length(pts[i + 1].position - pts[i].position);

    // Marks where this strip's indices begin, for the rebasing and the count at the end.
    const size_t firstIndex = indices.size();
    const int base = int(vertices.size());
    auto emit = [&](Vec2 p, Rgba8 c, float u, float v) {
        vertices.push_back({xf.Apply(p), c, {u, v}});
        return int(vertices.size()) - 1 - base;
    };
    // Left and right of `p` along `normal` (unit, pointing left of the path), `reach` out.
    auto emitPair = [&](Vec2 p, Vec2 normal, float reach, Rgba8 c, float u) {
        int left = emit(p + normal * reach, c, u, 0);
        emit(p - normal * reach, c, u, 1);
        return left;
    };

    float along = 0;
    int previous = -1;  // the left vertex of the pair the next segment starts from
    for (size_t i = 0; i < n; ++i) {
        const StripPoint& pt = pts[i];
        const float hw = std::max(0.0f, pt.width * 0.5f);
        const Rgba8 c = PremultipliedRgba8(pt.color);
        // The share of the total length covered so far, not of the number of points.
        const float u = total > 0 ? along / total : 0;
        Vec2 inDir, outDir;
        float inLen = 0, outLen = 0;
        if (i > 0) {
            Vec2 d = pt.position - pts[i - 1].position;
            inLen = Length(d);
            inDir = d * (1 / inLen);
        }
        if (i + 1 < n) {
            Vec2 d = pts[i + 1].position - pt.position;
            outLen = Length(d);
            outDir = d * (1 / outLen);
        }
        // The ends have one segment only, so they are cut square to it. `previous` is still -1 at
        // the first point, where there is nothing to join.
        if (i == 0 || i + 1 == n) {
            int pair = emitPair(pt.position, LeftOf(i == 0 ? outDir : inDir), hw, c, u);
            if (previous >= 0) JoinPairs(previous, pair);
            previous = pair;
        } else {
            const Vec2 inNormal = LeftOf(inDir), outNormal = LeftOf(outDir);
            // The sum of two unit directions bisects the turn. It vanishes when the path doubles
            // straight back, leaving no mitre direction, and the round join takes over.
            const Vec2 sum = inDir + outDir;
            const float sumLen = Length(sum);
            bool mitred = false;
            if (sumLen > 1e-6f) {
                const Vec2 mitre = LeftOf(sum * (1 / sumLen));
                // The cosine of half the turn. A right angle gives about 0.707 and a reach of 1.41
                // half-widths; at the limit of 0.5 the turn is 120 degrees and the reach is 2.
                const float cosHalf = Dot(mitre, inNormal);
                if (cosHalf >= kMinMitreCos) {
                    const float reach = hw / cosHalf;
                    // Judged by the widest of the three points: a wide neighbour's own edge
                    // may pass the inner corner even where this point's would not.
                    const float widest = std::max({hw, pts[i - 1].width * 0.5f, pts[i + 1].width * 0.5f});
                    // Half-width times the tangent of half the turn: how far the inner corner
                    // slides along the segments. A right angle with half-width 5 slides by 5, so
                    // the shorter neighbour must be at least about 11.1 long to be mitred.
                    const float inner = widest * std::sqrt(std::max(0.0f, 1 - cosHalf * cosHalf)) / cosHalf;
                    if (inner <= kMaxInnerReach * std::min(inLen, outLen)) {
                        int pair = emitPair(pt.position, mitre, reach, c, u);
                        JoinPairs(previous, pair);
                        previous = pair;
                        mitred = true;
                    }
                }
            }
            if (!mitred) {
                // End the incoming segment square, start the outgoing one square, and fill
                // the gap on the outer side of the turn with a fan around the point.
                int in = emitPair(pt.position, inNormal, hw, c, u);
                JoinPairs(previous, in);
                // A second pair at the same point, square to the outgoing segment. The next
                // segment starts from this one, and no quad joins it to `in`.
                int out = emitPair(pt.position, outNormal, hw, c, u);
                previous = out;
                // Rounding can carry the dot product just past 1, where acos gives NaN.
                const float turn = std::acos(std::clamp(Dot(inDir, outDir), -1.0f, 1.0f));
                if (hw > 0 && turn > 1e-4f) {
                    // Turning left (or straight back), the outer side is the right one.
                    const bool left = Cross(inDir, outDir) >= 0;
                    // In each pair the right vertex is the left one plus 1, so the fan spans the
                    // outer vertices of both pairs.
                    const int from = left ? in + 1 : in, to = left ? out + 1 : out;
                    const Vec2 start = left ? inNormal * -1.0f : inNormal;
                    // Rounded up so that no step exceeds the limit: 150 degrees over 22.5 is 6.67,
                    // giving 7 steps of about 21.4 degrees.
                    const int steps = std::max(1, int(std::ceil(turn / kJoinStep)));
                    // v is 0.5, halfway between the left edge at 0 and the right edge at 1.
                    const int centre = emit(pt.position, c, u, 0.5f);
                    int last = from;
                    for (int k = 1; k <= steps; ++k) {
                        // The last step ends on the existing vertex of the outgoing pair, not a
                        // computed one, so rounding cannot leave a crack there.
                        int next = to;
                        if (k < steps) {
                            const float a = turn * float(k) / float(steps);
                            next = emit(pt.position + Rotated(start, left ? a : -a) * hw, c, u, left ? 1.0f : 0.0f);
                        }
                        // Wound as the strip's own triangles are.
                        if (left) {
                            for (int v : {centre, last, next}) indices.push_back(v);
                        } else {
                            for (int v : {centre, next, last}) indices.push_back(v);
                        }
                        last = next;
                    }
                }
            }
        }
        // outLen is the segment just ahead, so `along` is right for the next point; it is zero at
        // the last.
        along += outLen;
    }
    // The indices above are relative to the first vertex of this strip.
    for (size_t k = firstIndex; k < indices.size(); ++k) indices[k] += base;
    Submit(texture == kNoTexture ? Textures::White()->id : texture, blend, int(indices.size() - firstIndex));
}

void DrawList::AddPolyline(std::span<const Vec2> points, float width, Color startColor, Color endColor,
                           const Affine2& xf, BlendMode blend) {
    if (points.size() < 2) return;
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += Length(points[i] - points[i - 1]);
    std::vector<StripPoint>& strip = polylineScratch_;
    strip.clear();
    float along = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) along += Length(points[i] - points[i - 1]);
        strip.push_back({points[i], width, Color::Lerp(startColor, endColor, total > 0 ? along / total : 0)});
    }
    AddStrip(strip, xf, blend);
}

void DrawList::AddText(const Font& font, std::string_view text, const Affine2& xf, const TextStyle& style) {
    // Without an atlas there is no texture to draw from, so the text is left out.
    if (!font.Atlas()) return;
    font.Layout(text, style, glyphScratch_);
    AddGlyphs(font.Atlas()->id, glyphScratch_, xf, style.color, style.blend);
}

void DrawList::AddGlyphs(TextureId atlas, std::span<const GlyphQuad> glyphs, const Affine2& xf, Color color,
                         BlendMode blend) {
    // Glyphs share one state, so their quads batch into a single command; and one colour,
    // converted once.
    const Rgba8 c = PremultipliedRgba8(color);
    if (c.a == 0) return;
    // Culling works glyph by glyph, so a long line partly out of view keeps only the quads that
    // may show.
    for (const GlyphQuad& q : glyphs) AddQuadPremultiplied(atlas, xf, q.local, q.uv, c, blend);
}

// Replays the other list's commands through Submit, so this list's clip and pending break apply to
// them; its culling does not. `other` must be a different list, as Submit may grow `commands`
// during the loop.
void DrawList::Append(const DrawList& other) {
    int base = int(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    indices.reserve(indices.size() + other.indices.size());
    for (const DrawCommand& cmd : other.commands) {
        // Copied command by command, just before its Submit, which counts back from the end of the
        // buffer. Indices that no command covers are not carried over.
        for (int i = 0; i < cmd.indexCount; ++i) indices.push_back(base + other.indices[size_t(cmd.firstIndex + i)]);
        // Intersects the command's clip with the one in force here, and only for this submission.
        // Unclipped commands simply take the current clip.
        if (cmd.clipped) PushClip(cmd.clip);
        Submit(cmd.texture, cmd.blend, cmd.indexCount);
        if (cmd.clipped) PopClip();
    }
}

}  // namespace vt
