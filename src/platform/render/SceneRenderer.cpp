#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/render/Font.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

namespace vt {

namespace {

// The scene is 3D-transformed but drawn orthographically along z: keep x and y.
Affine2 Flatten(const Affine3& m) { return {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1], m.t.x, m.t.y}; }

BlendMode Blend(bool additive) { return additive ? BlendMode::Additive : BlendMode::Alpha; }

void DrawSprite(const SpriteRenderer& sr, const Affine2& xf, DrawList& list) {
    if (!sr.sprite) return;
    const Material& m = sr.DrawnMaterial();
    const Sprite& sprite = *sr.sprite;
    const float fill = m.floats.empty() ? 1 : m.GetFloat("_Fill", 1);
    // Looked up in place: a copy of the reference would count it up and down again.
    TextureId swapped = kNoTexture;
    if (!m.textures.empty())
        if (const TextureRef* main = m.textures.Find("_MainTex"); main && *main) swapped = (*main)->id;
    const bool resized = sr.size.x != 0 || sr.size.y != 0;
    if (!sr.flipX && fill >= 1 && !(resized && sprite.borders.Any())) {
        // Most sprites drawn: whole, unflipped, not sliced. AddSprite's quad, without the
        // style it would be told all that in.
        const Rgba8 c = PremultipliedRgba8(sr.color * m.color);
        if (c.a == 0) return;
        const Vec2 size = resized ? sr.size : sprite.Size();
        const RectF local{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y};
        const TextureId texture = swapped != kNoTexture ? swapped
                                  : sprite.texture      ? sprite.texture->id
                                                        : Textures::White()->id;
        list.AddQuadPremultiplied(texture, xf, local, sprite.UvRect(), c, Blend(m.additive));
        return;
    }
    SpriteStyle style;
    style.color = sr.color * m.color;
    style.blend = Blend(m.additive);
    style.fill = fill;
    style.fillDirection = m.fillDirection;
    style.flipX = sr.flipX;
    style.size = sr.size;
    style.texture = swapped;
    list.AddSprite(sprite, xf, style);
}

void DrawParticles(const ParticleSystem& ps, const Affine2& view, const Affine2& nodeXf, DrawList& list) {
    const std::vector<Particle>& particles = ps.Particles();
    if (particles.empty()) return;
    const Material* m = ps.sharedMaterial.get();
    TextureId texture = Textures::White()->id;
    RectF uv{0, 0, 1, 1};
    float aspect = 1;
    if (ps.sprite) {
        if (ps.sprite->texture) texture = ps.sprite->texture->id;
        uv = ps.sprite->UvRect();
        if (ps.sprite->rect.h > 0) aspect = float(ps.sprite->rect.w) / float(ps.sprite->rect.h);
    }
    if (ps.texture) texture = ps.texture->id;
    if (m && !m->textures.empty())
        if (TextureRef main = m->GetTexture("_MainTex")) texture = main->id;
    Color tint = m ? m->color : Color::White();
    BlendMode blend = Blend(ps.additive || (m && m->additive));
    // Local-space particles move with their node; world-space ones stay where they were born.
    const Affine2 base = ps.worldSpace ? view : view * nodeXf;
    const bool overLife = ps.sizeOverLife || ps.alphaOverLife;
    for (const Particle& p : particles) {
        const float life = !overLife ? 1
                           : p.startLifetime > 0 ? std::clamp(1 - p.remainingLifetime / p.startLifetime, 0.0f, 1.0f)
                                                 : 1;
        float h = p.startSize * (ps.sizeOverLife ? ps.sizeOverLife(life) : 1);
        if (h <= 0) continue;
        float w = h * aspect;
        Color c = p.startColor * tint;
        if (ps.alphaOverLife) c.a *= ps.alphaOverLife(life);
        const Rgba8 rgba = PremultipliedRgba8(c);
        if (rgba.a == 0) continue;  // invisible under both blend modes
        // An unturned particle (most are) needs no rotation.
        Affine2 xf = base.Translated(p.position.x, p.position.y);
        if (p.rotation != 0) xf = xf * Affine2::RotateDegrees(p.rotation);
        list.AddQuadPremultiplied(texture, xf, {-w / 2, -h / 2, w, h}, uv, rgba, blend);
    }
}

TextAlign AlignOf(TextMesh::Align a) {
    return a == TextMesh::Align::Left ? TextAlign::Left : a == TextMesh::Align::Right ? TextAlign::Right : TextAlign::Center;
}

TextAnchor AnchorOf(TextMesh::Anchor a) {
    return a == TextMesh::Anchor::Upper ? TextAnchor::Top : a == TextMesh::Anchor::Lower ? TextAnchor::Bottom : TextAnchor::Middle;
}

}  // namespace

Affine2 CameraView(const Camera& camera, const Screen& screen) {
    float size = camera.orthographicSize > 0 ? camera.orthographicSize : 1;
    float ppu = float(screen.height) / (2 * size);
    return Affine2::Translate(float(screen.width) / 2, float(screen.height) / 2) * Affine2::Scale(ppu, -ppu) *
           Affine2::Translate(-camera.position.x, -camera.position.y);
}

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::SetFont(std::shared_ptr<Font> font) {
    font_ = std::move(font);
    fontTried_ = true;
}

const std::shared_ptr<Font>& SceneRenderer::TextFont() {
    if (!fontTried_) {
        fontTried_ = true;
        std::string error;
        font_ = Font::LoadDefault(kTextPixelHeight, &error);
        if (!font_) std::fprintf(stderr, "warning: %s; text is not drawn\n", error.c_str());
    }
    return font_;
}

void SceneRenderer::Build(World& world, DrawList& out) {
    // Every backend shows the list's screen rectangle and nothing around it.
    out.CullOutside({0, 0, float(world.screen.width), float(world.screen.height)});
    Build(world.Root(), CameraView(world.camera, world.screen), world.clock.time, out);
    out.StopCulling();
    // The screens go over the scene, in screen pixels.
    world.ui().Draw(world, out, TextFont().get());
}

void SceneRenderer::Build(const Node& root, const Affine2& view, double time, DrawList& out) {
    stats_ = {};
    view_ = view;
    time_ = time;
    if (!root.ActiveInHierarchy()) return;
    const Node* parent = root.Parent();
    queue_.DrawInto(&out);
    // Above a tree's top there is nothing to move; above a subtree the parent's matrix is
    // made here, afresh, and so under a new stamp.
    if (parent) {
        const Affine3 parentWorld = parent->WorldMatrix();
        Visit(root, parentWorld, Node::NewWorldStamp());
    } else {
        Visit(root, Affine3{}, Node::kNoParentStamp);
    }
    queue_.Flatten(out);
    queue_.DrawInto(nullptr);
}

void SceneRenderer::Visit(const Node& node, const Affine3& parentWorld, uint64_t parentStamp) {
    ++stats_.nodes;
    // A leaf that draws nothing (an anchor, a collider's node) needs no world matrix: its
    // cache stays as it was, to be checked against its parent's stamp whenever it is asked.
    const std::vector<Node*>& children = node.ActiveChildren();
    if (children.empty() && node.Drawables().empty()) return;
    const Affine3& world = node.WalkedWorld(parentWorld, parentStamp);
    const SortingGroup* group = nullptr;
    for (const Component* c : node.Drawables())
        if (c->drawKind() == DrawKind::SortingGroup && c->enabled()) {
            group = static_cast<const SortingGroup*>(c);
            break;
        }
    if (group) queue_.BeginGroup(group->sortingLayer, group->sortingOrder);
    if (!node.Drawables().empty()) DrawComponents(node, world);
    const uint64_t stamp = node.WorldStamp();
    for (const Node* child : children) Visit(*child, world, stamp);
    if (group) {
        ++stats_.groups;
        queue_.EndGroup();
    }
}

void SceneRenderer::DrawTrail(const TrailRenderer& tr, DrawList& list) {
    const auto& points = tr.Points();
    if (points.size() < 2 || tr.time <= 0) return;
    // The oldest end comes to a point over the length of one trail width, so the ribbon never
    // ends in a square cut however far along its width curve the last point is.
    const float taper = std::max(tr.width, 1e-4f);
    float fromTail = 0;
    strip_.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        const TrailRenderer::Point& p = points[i];
        if (i > 0) fromTail += Vec3::Distance(points[i - 1].position, p.position);
        float age = std::clamp(float((time_ - p.born) / double(tr.time)), 0.0f, 1.0f);
        float width = tr.width * (tr.widthCurve ? tr.widthCurve(age) : 1) * std::min(1.0f, fromTail / taper);
        strip_.push_back({{p.position.x, p.position.y}, std::max(0.0f, width), tr.colorGradient.Evaluate(age)});
    }
    list.AddStrip(strip_, view_);
}

void SceneRenderer::DrawText(const TextMesh& tm, const Affine2& xf, DrawList& list) {
    if (tm.text.empty()) return;
    const std::shared_ptr<Font>& font = TextFont();
    if (!font || font->LineHeight() <= 0 || !font->Atlas()) return;
    TextMesh::LayoutCache& cache = tm.layout;
    if (cache.font != font.get() || cache.alignment != tm.alignment || cache.anchor != tm.anchor ||
        cache.text != tm.text) {
        cache.font = font.get();
        cache.alignment = tm.alignment;
        cache.anchor = tm.anchor;
        cache.text = tm.text;
        TextStyle style;
        style.align = AlignOf(tm.alignment);
        style.anchor = AnchorOf(tm.anchor);
        font->Layout(tm.text, style, cache.quads);
    }
    const float scale = tm.characterSize / font->LineHeight();
    const Affine2 placed = xf * Affine2::Scale(scale, scale);
    const TextureId atlas = font->Atlas()->id;
    if (tm.outlineWidth > 0 && tm.outlineColor.a > 0 && tm.color.a > 0) {
        // The rim: the glyphs in the outline colour, pushed out in eight directions. Inside the
        // strokes all eight copies overlap; each gets the alpha that makes their sum the rim's
        // alpha times the square of the text's, so a fading word does not darken into a blot
        // of overlapping rims but loses its rim a little before its fill.
        Color rim = tm.outlineColor;
        const float fade = std::clamp(tm.color.a, 0.0f, 1.0f);
        const float total = std::clamp(rim.a, 0.0f, 1.0f) * fade * fade;
        rim.a = total >= 1 ? 1 : 1 - std::pow(1 - total, 1.0f / 8);
        const float r = tm.outlineWidth / scale, d = r * 0.70710678f;
        const Vec2 offsets[8] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (Vec2 o : offsets) list.AddGlyphs(atlas, cache.quads, placed * Affine2::Translate(o.x, o.y), rim);
    }
    list.AddGlyphs(atlas, cache.quads, placed, tm.color);
}

void SceneRenderer::DrawComponents(const Node& node, const Affine3& world) {
    for (const Component* comp : node.Drawables()) {
        if (!comp->enabled()) continue;
        switch (comp->drawKind()) {
            case DrawKind::Sprite: {
                auto* sr = static_cast<const SpriteRenderer*>(comp);
                ++stats_.renderers;
                DrawSprite(*sr, view_ * Flatten(world), queue_.Begin(sr->sortingLayer, sr->sortingOrder));
                break;
            }
            case DrawKind::Particles: {
                auto* ps = static_cast<const ParticleSystem*>(comp);
                ++stats_.renderers;
                DrawParticles(*ps, view_, Flatten(world), queue_.Begin(ps->sortingLayer, ps->sortingOrder));
                break;
            }
            case DrawKind::Trail: {
                auto* tr = static_cast<const TrailRenderer*>(comp);
                ++stats_.renderers;
                DrawTrail(*tr, queue_.Begin(tr->sortingLayer, tr->sortingOrder));
                break;
            }
            case DrawKind::Line: {
                auto* lr = static_cast<const LineRenderer*>(comp);
                ++stats_.renderers;
                DrawList& list = queue_.Begin(lr->sortingLayer, lr->sortingOrder);
                line_.clear();
                for (const Vec3& p : lr->points) {
                    Vec3 w = world.Apply(p);
                    line_.push_back({w.x, w.y});
                }
                list.AddPolyline(line_, lr->width, lr->startColor, lr->endColor, view_);
                break;
            }
            case DrawKind::Text: {
                auto* tm = static_cast<const TextMesh*>(comp);
                ++stats_.renderers;
                DrawText(*tm, view_ * Flatten(world), queue_.Begin(tm->sortingLayer, tm->sortingOrder));
                break;
            }
            case DrawKind::SortingGroup:
            case DrawKind::None:
                break;
        }
    }
}

}  // namespace vt
