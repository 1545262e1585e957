#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace vt::ui {

namespace {

// What one node contributes, read from its components in a single pass.
struct NodeWidgets {
    RectElement* rect = nullptr;
    GroupAlpha* group = nullptr;
    PointerReceiver* receiver = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
};

NodeWidgets Read(const Node& n) {
    NodeWidgets w;
    // By the kind each widget class gives itself: a search of the type hierarchy per
    // component per node was about 6 % of a frame's drawing.
    for (auto& c : n.Components()) {
        Component* p = c.get();
        switch (p->uiKind()) {
            case UiKind::Graphic:
                if (!w.graphic) w.graphic = static_cast<Graphic*>(p);
                break;
            case UiKind::Rect: w.rect = static_cast<RectElement*>(p); break;
            case UiKind::Group: w.group = static_cast<GroupAlpha*>(p); break;
            case UiKind::Receiver: w.receiver = static_cast<PointerReceiver*>(p); break;
            case UiKind::Canvas: w.canvas = static_cast<Canvas*>(p); break;
            case UiKind::None: break;
        }
    }
    return w;
}

// The state handed from a parent to its children while walking.
struct Frame {
    Affine2 xf;      // parent's local space (y up, origin at its pivot) to screen pixels
    Vec2 size;       // parent's rectangle size
    Vec2 pivot;      // parent's pivot
    float alpha = 1;
    bool reachable = true;  // the pointer can reach this subtree
};

// One laid-out node.
struct Placed {
    const Node* node;
    const NodeWidgets& widgets;
    Affine2 xf;    // local (y up, origin at the pivot) to screen pixels
    RectF local;   // the element's rectangle in its local space
    float alpha;
    bool reachable;
};

// Walks every active node of every canvas in drawing order. `visit` returns false to skip a
// node's children (a fully transparent subtree needs no drawing).
template <class Visit>
void WalkNode(const Node& n, const Frame& parent, Visit& visit) {
    if (!n.ActiveSelf()) return;
    NodeWidgets w = Read(n);
    Vec2 size = parent.size, pivot = parent.pivot, pos{};
    Vec2 pmin{-parent.pivot.x * parent.size.x, -parent.pivot.y * parent.size.y};
    if (w.rect && w.rect->enabled()) {
        const RectElement& r = *w.rect;
        Vec2 aMin{pmin.x + r.anchorMin.x * parent.size.x, pmin.y + r.anchorMin.y * parent.size.y};
        Vec2 aMax{pmin.x + r.anchorMax.x * parent.size.x, pmin.y + r.anchorMax.y * parent.size.y};
        size = {aMax.x - aMin.x + r.sizeDelta.x, aMax.y - aMin.y + r.sizeDelta.y};
        pivot = r.pivot;
        pos = {aMin.x + (aMax.x - aMin.x) * r.pivot.x + r.anchoredPosition.x,
               aMin.y + (aMax.y - aMin.y) * r.pivot.y + r.anchoredPosition.y};
    } else {
        // Without a rectangle a node fills its parent and keeps the parent's pivot.
        pos = {};
    }
    pos.x += n.localPosition.x;
    pos.y += n.localPosition.y;
    Frame f;
    // Most widgets are neither turned nor scaled: their products with the identity are left out.
    f.xf = parent.xf.Translated(pos.x, pos.y);
    if (n.localEulerAngles.z != 0) f.xf = f.xf * Affine2::RotateDegrees(n.localEulerAngles.z);
    if (n.localScale.x != 1 || n.localScale.y != 1) f.xf = f.xf * Affine2::Scale(n.localScale.x, n.localScale.y);
    f.size = size;
    f.pivot = pivot;
    f.alpha = parent.alpha;
    f.reachable = parent.reachable;
    if (w.group && w.group->enabled()) {
        f.alpha *= w.group->alpha;
        if (!w.group->blocksRaycasts) f.reachable = false;
    }
    if (w.receiver && !w.receiver->enabled()) f.reachable = false;
    Placed placed{&n, w, f.xf, {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}, f.alpha, f.reachable};
    if (!visit(placed)) return;
    for (const Node* ch : n.Children()) WalkNode(*ch, f, visit);
}

template <class Visit>
void Walk(World& world, Visit&& visit) {
    const Screen& s = world.screen;
    for (const Node* top : world.UiRoot().Children()) {
        if (!top->ActiveSelf()) continue;
        const Canvas* canvas = top->GetComponent<Canvas>();
        if (!canvas) continue;
        float scale = canvas->ScaleFor(s.width, s.height);
        Frame f;
        // The canvas fills the screen; its children see it as their parent rectangle.
        f.xf = Affine2::Translate(float(s.width) * 0.5f, float(s.height) * 0.5f) * Affine2::Scale(scale, -scale);
        f.size = canvas->SizeFor(s.width, s.height);
        f.pivot = {0.5f, 0.5f};
        NodeWidgets w = Read(*top);
        Placed placed{top, w, f.xf, {-f.size.x * 0.5f, -f.size.y * 0.5f, f.size.x, f.size.y}, 1, true};
        if (!visit(placed)) continue;
        for (const Node* ch : top->Children()) WalkNode(*ch, f, visit);
    }
}

// The rectangle that takes the pointer: the element's own, grown about its centre to a
// minimum size.
RectF HitArea(RectF r, Vec2 minSize) {
    if (r.w < minSize.x) r = {r.x - (minSize.x - r.w) * 0.5f, r.y, minSize.x, r.h};
    if (r.h < minSize.y) r = {r.x, r.y - (minSize.y - r.h) * 0.5f, r.w, minSize.y};
    return r;
}

bool Inside(const Placed& p, Vec2 screen, Vec2 minSize = {}) {
    Vec2 local = p.xf.Inverse().Apply(screen);
    RectF r = HitArea(p.local, minSize);
    return local.x >= r.x && local.x <= r.Right() && local.y >= r.y && local.y <= r.Bottom();
}

Color Tinted(const Graphic& g, float alpha) {
    Color c = g.color;
    return {c.r * g.stateTint, c.g * g.stateTint, c.b * g.stateTint, c.a * alpha};
}

// ---- Drawing -----------------------------------------------------------------------------

void DrawSliced(DrawList& out, const Sprite& sp, const Affine2& xf, RectF r, Color c, float borderScale) {
    RectF uv = sp.UvRect();
    float tw = sp.texture ? float(sp.texture->Width()) : 1, th = sp.texture ? float(sp.texture->Height()) : 1;
    const SliceBorders& b = sp.borders;
    // Borders in local units, never more than half the rectangle.
    float l = std::min(b.left * borderScale, r.w * 0.5f), rr = std::min(b.right * borderScale, r.w * 0.5f);
    float bo = std::min(b.bottom * borderScale, r.h * 0.5f), t = std::min(b.top * borderScale, r.h * 0.5f);
    const float xs[4] = {r.x, r.x + l, r.Right() - rr, r.Right()};
    const float ys[4] = {r.y, r.y + bo, r.Bottom() - t, r.Bottom()};
    // Texture space is y down: the bottom border is at the end of uv's span.
    const float us[4] = {uv.x, uv.x + b.left / tw, uv.Right() - b.right / tw, uv.Right()};
    const float vs[4] = {uv.Bottom(), uv.Bottom() - b.bottom / th, uv.y + b.top / th, uv.y};
    TextureId id = sp.texture ? sp.texture->id : kNoTexture;
    if (xf.b == 0 && xf.c == 0) {
        // Upright: the slices meet on whole pixels, each edge computed once and shared by
        // both slices beside it. A renderer that draws each slice as a pixel rectangle (the
        // software one rounds each rectangle on its own) then leaves no column or row between
        // two slices uncovered, nor covers one twice.
        float sx[4], sy[4];
        for (int k = 0; k < 4; ++k) {
            sx[k] = std::round(xf.a * xs[k] + xf.tx);
            sy[k] = std::round(xf.d * ys[k] + xf.ty);
        }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                if (sx[i] == sx[i + 1] || sy[j] == sy[j + 1]) continue;
                const Vec2 pos[4] = {{sx[i], sy[j]}, {sx[i + 1], sy[j]}, {sx[i + 1], sy[j + 1]}, {sx[i], sy[j + 1]}};
                const Vec2 tex[4] = {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
                out.AddQuadCorners(id, pos, tex, c);
            }
        return;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            RectF q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (q.w <= 0 || q.h <= 0) continue;
            RectF quv{us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]};
            out.AddQuad(id, xf, q, quv, c);
        }
}

// A pie from the top, clockwise (or counter-clockwise), covering `amount` of a full turn,
// clipped to the rectangle as a radial fill is.
void DrawRadial(DrawList& out, TextureId id, RectF uv, const Affine2& xf, RectF r, Color c, float amount,
                bool clockwise) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, hw = r.w * 0.5f, hh = r.h * 0.5f;
    auto boundary = [&](float turn) {
        float a = turn * 6.28318530718f;
        float dx = std::sin(a) * (clockwise ? 1.0f : -1.0f), dy = std::cos(a);
        float t = 1e9f;
        if (std::fabs(dx) > 1e-6f) t = std::min(t, hw / std::fabs(dx));
        if (std::fabs(dy) > 1e-6f) t = std::min(t, hh / std::fabs(dy));
        return Vec2{cx + dx * t, cy + dy * t};
    };
    auto vertex = [&](Vec2 p) {
        float u = uv.x + (p.x - r.x) / r.w * uv.w;
        float v = uv.Bottom() - (p.y - r.y) / r.h * uv.h;
        return Vertex{xf.Apply(p), PremultipliedRgba8(c), {u, v}};
    };
    // Sample points along the turn, with the corners put in exactly so edges stay straight.
    float corner = std::atan2(hw, hh) / 6.28318530718f;
    float marks[4] = {corner, 0.5f - corner, 0.5f + corner, 1.0f - corner};
    constexpr int kSteps = 48;
    Vertex verts[kSteps + 8];
    int indices[(kSteps + 8) * 3];
    int nv = 0, ni = 0;
    verts[nv++] = vertex({cx, cy});
    float prev = 0;
    verts[nv++] = vertex(boundary(0));
    int m = 0;
    for (int s = 1; s <= kSteps; ++s) {
        float turn = std::min(amount, float(s) / kSteps);
        while (m < 4 && marks[m] < turn) {
            if (marks[m] > prev) {
                verts[nv++] = vertex(boundary(marks[m]));
                indices[ni++] = 0, indices[ni++] = nv - 2, indices[ni++] = nv - 1;
            }
            ++m;
        }
        verts[nv++] = vertex(boundary(turn));
        indices[ni++] = 0, indices[ni++] = nv - 2, indices[ni++] = nv - 1;
        prev = turn;
        if (turn >= amount) break;
    }
    out.AddTriangles(id, BlendMode::Alpha, std::span<const Vertex>(verts, size_t(nv)),
                     std::span<const int>(indices, size_t(ni)));
}

void DrawImage(DrawList& out, const Image& img, const Affine2& xf, RectF r, Color c) {
    if (c.a <= 0.002f) return;
    if (!img.sprite || !img.sprite->texture) {
        if (img.type == Image::Type::Filled && img.fillMethod == Image::FillMethod::Radial360) {
            DrawRadial(out, Textures::White()->id, {0, 0, 1, 1}, xf, r, c, img.fillAmount, img.fillClockwise);
            return;
        }
        if (img.type == Image::Type::Filled && img.fillMethod == Image::FillMethod::Horizontal) {
            float w = r.w * std::clamp(img.fillAmount, 0.0f, 1.0f);
            r = {img.fillFromRight ? r.Right() - w : r.x, r.y, w, r.h};
        }
        out.AddRect(r, c, xf);
        return;
    }
    const Sprite& sp = *img.sprite;
    RectF uv = sp.UvRect();
    TextureId id = sp.texture->id;
    if (img.preserveAspect && sp.rect.w > 0 && sp.rect.h > 0) {
        float aspect = float(sp.rect.w) / float(sp.rect.h);
        float w = std::min(r.w, r.h * aspect), h = w / aspect;
        r = {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    switch (img.type) {
        case Image::Type::Sliced:
            if (sp.borders.Any()) {
                DrawSliced(out, sp, xf, r, c, img.sliceScale);
                return;
            }
            break;
        case Image::Type::Filled:
            if (img.fillMethod == Image::FillMethod::Radial360) {
                DrawRadial(out, id, uv, xf, r, c, img.fillAmount, img.fillClockwise);
                return;
            } else {
                float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
                if (f <= 0) return;
                if (img.fillFromRight) {
                    r = {r.Right() - r.w * f, r.y, r.w * f, r.h};
                    uv = {uv.Right() - uv.w * f, uv.y, uv.w * f, uv.h};
                } else {
                    r.w *= f;
                    uv.w *= f;
                }
            }
            break;
        case Image::Type::Simple: break;
    }
    out.AddQuad(id, xf, r, uv, c);
}

void DrawText(DrawList& out, const Font& font, const Text& t, const Affine2& xf, RectF r, Color c) {
    if (t.text.empty() || c.a <= 0.002f) return;
    TextStyle style;
    float lineUnits = font.Ascent() + font.Descent();
    style.scale = lineUnits > 0 ? t.fontSize / lineUnits : 1;
    style.align = t.align;
    float x = t.align == TextAlign::Left ? r.x : t.align == TextAlign::Right ? r.Right() : r.x + r.w * 0.5f;
    float y = r.y + r.h * 0.5f;
    style.anchor = TextAnchor::Middle;
    if (t.valign == Text::VAlign::Top) {
        y = r.Bottom();
        style.anchor = TextAnchor::Top;
    } else if (t.valign == Text::VAlign::Bottom) {
        y = r.y;
        style.anchor = TextAnchor::Bottom;
    }
    if (!font.Atlas()) return;
    const Affine2 at = xf * Affine2::Translate(x, y);
    const std::vector<GlyphQuad>& glyphs = t.Glyphs(font, style);
    const TextureId atlas = font.Atlas()->id;
    if (t.shadowOffset.x != 0 || t.shadowOffset.y != 0)
        out.AddGlyphs(atlas, glyphs, at * Affine2::Translate(t.shadowOffset), t.shadowColor.WithAlpha(t.shadowColor.a * c.a));
    if (t.outlineWidth > 0) {
        const Color rim = t.outlineColor.WithAlpha(t.outlineColor.a * c.a);
        const float o = t.outlineWidth, d = o * 0.7071f;
        const Vec2 offsets[8] = {{o, 0}, {-o, 0}, {0, o}, {0, -o}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (Vec2 off : offsets) out.AddGlyphs(atlas, glyphs, at * Affine2::Translate(off), rim);
    }
    out.AddGlyphs(atlas, glyphs, at, c);
}

}  // namespace

// ---- Pointer -----------------------------------------------------------------------------

Graphic* UiSystem::HitTest(World& world, Vec2 screen) {
    Graphic* top = nullptr;
    Walk(world, [&](const Placed& p) {
        Graphic* g = p.widgets.graphic;
        if (p.reachable && g && g->enabled() && g->raycastTarget && Inside(p, screen, g->minHitSize)) top = g;
        return true;
    });
    return top;
}

Node* UiSystem::HandlerNode(Graphic* graphic) {
    if (!graphic) return nullptr;
    for (Node* n = graphic->node(); n; n = n->Parent())
        for (auto& c : n->Components())
            if (As<PointerHandler>(c.get()) && c->enabled()) return n;
    return graphic->node();
}

namespace {
template <class Fn>
void ForHandlers(Node* n, Fn fn) {
    if (!n) return;
    // A copy of the list: a handler may add components. A node has a handler or two, so
    // the copy lives on the stack; the heap only takes an unusually crowded node.
    constexpr size_t kInline = 8;
    PointerHandler* inlineHandlers[kInline];
    std::vector<PointerHandler*> more;
    size_t count = 0;
    for (auto& c : n->Components())
        if (auto* h = As<PointerHandler>(c.get()); h && c->enabled()) {
            if (count < kInline) inlineHandlers[count] = h;
            else more.push_back(h);
            ++count;
        }
    Ref<Node> alive(n);
    for (size_t i = 0; i < count; ++i) {
        if (!alive) return;
        fn(*(i < kInline ? inlineHandlers[i] : more[i - kInline]));
    }
}
}  // namespace

void UiSystem::ProcessPointer(World& world) {
    Input& in = world.input;
    const auto& events = in.FramePointerEvents();
    if (events.empty()) return;
    taken_.assign(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        const Input::PointerEvent& e = events[i];
        if (e.phase == PointerPhase::Down) {
            Graphic* hit = HitTest(world, e.position);
            if (!hit) continue;
            taken_[i] = true;
            holding_ = true;
            pressed_ = HandlerNode(hit);
            ForHandlers(pressed_.Get(), [](PointerHandler& h) { h.OnPointerDown(); });
        } else if (e.phase == PointerPhase::Move) {
            taken_[i] = holding_;
        } else if (e.phase == PointerPhase::Up) {
            if (!holding_) continue;
            taken_[i] = true;
            holding_ = false;
            Node* node = pressed_.Get();
            pressed_ = {};
            if (!node) continue;
            Ref<Node> alive(node);
            ForHandlers(node, [](PointerHandler& h) { h.OnPointerUp(); });
            if (!alive || !node->ActiveInHierarchy()) continue;
            // A click needs the release over the element that took the press.
            if (HandlerNode(HitTest(world, e.position)) == node)
                ForHandlers(node, [](PointerHandler& h) { h.OnPointerClick(); });
        }
    }
    in.RouteToWidgets(taken_);
}

// ---- Queries -----------------------------------------------------------------------------

std::optional<RectF> UiSystem::ScreenRect(World& world, const Node& node, Area area) {
    if (!node.ActiveInHierarchy()) return std::nullopt;
    std::optional<RectF> out;
    Walk(world, [&](const Placed& p) {
        if (p.node != &node) return !out;
        const Graphic* g = p.widgets.graphic;
        const RectF r = area == Area::Hit && g ? HitArea(p.local, g->minHitSize) : p.local;
        Vec2 c[4] = {p.xf.Apply({r.x, r.y}), p.xf.Apply({r.Right(), r.y}), p.xf.Apply({r.Right(), r.Bottom()}),
                     p.xf.Apply({r.x, r.Bottom()})};
        float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
        for (Vec2 v : c) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        out = RectF{x0, y0, x1 - x0, y1 - y0};
        return false;
    });
    return out;
}

namespace {
Node* FindIn(Node& n, std::string_view name) {
    if (n.name == name) return &n;
    for (Node* ch : n.Children())
        if (Node* f = FindIn(*ch, name)) return f;
    return nullptr;
}
}  // namespace

Node* UiSystem::Find(World& world, std::string_view name) {
    for (Node* top : world.UiRoot().Children())
        if (Node* f = FindIn(*top, name)) return f;
    return nullptr;
}

// ---- Drawing -----------------------------------------------------------------------------

void UiSystem::Draw(World& world, DrawList& out, const Font* font) {
    stats_ = {};
    Walk(world, [&](const Placed& p) {
        ++stats_.nodes;
        if (p.alpha <= 0.002f) return false;
        Graphic* g = p.widgets.graphic;
        if (!g || !g->enabled()) return true;
        Color c = Tinted(*g, p.alpha);
        if (auto* img = As<Image>(g)) {
            DrawImage(out, *img, p.xf, p.local, c);
            ++stats_.graphics;
        } else if (auto* txt = As<Text>(g)) {
            if (font) DrawText(out, *font, *txt, p.xf, p.local, c);
            ++stats_.graphics;
        }
        return true;
    });
}

}  // namespace vt::ui
