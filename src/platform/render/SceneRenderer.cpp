#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/Renderers.h"
#include "platform/World.h"
#include "platform/render/Font.h"
#include "platform/ui/UiSystem.h"

namespace vt {

namespace {

// The scene is 3D-transformed but drawn orthographically along z: keep x and y.
Affine2 Flatten(const Affine3& m) { return {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1], m.t.x, m.t.y}; }

BlendMode Blend(bool additive) { return additive ? BlendMode::Additive : BlendMode::Alpha; }

void DrawSprite(const SpriteRenderer& sr, const Affine2& xf, DrawList& list) {
    if (!sr.sprite) return;
    const Material& m = sr.DrawnMaterial();
    SpriteStyle style;
    style.color = sr.color * m.color;
    style.blend = Blend(m.additive);
    style.fill = m.GetFloat("_Fill", 1);
    style.fillDirection = m.fillDirection;
    style.flipX = sr.flipX;
    style.size = sr.size;
    if (!m.textures.empty())
        if (TextureRef main = m.GetTexture("_MainTex")) style.texture = main->id;
    list.AddSprite(*sr.sprite, xf, style);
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
    for (const Particle& p : particles) {
        float life = p.startLifetime > 0 ? std::clamp(1 - p.remainingLifetime / p.startLifetime, 0.0f, 1.0f) : 1;
        float h = p.startSize * (ps.sizeOverLife ? ps.sizeOverLife(life) : 1);
        if (h <= 0) continue;
        float w = h * aspect;
        Color c = p.startColor * tint;
        if (ps.alphaOverLife) c.a *= ps.alphaOverLife(life);
        Affine2 xf = base * Affine2::Translate(p.position.x, p.position.y) * Affine2::RotateDegrees(p.rotation);
        list.AddQuad(texture, xf, {-w / 2, -h / 2, w, h}, uv, c, blend);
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

SceneRenderer::Level& SceneRenderer::LevelAt(int depth) {
    while (int(levels_.size()) <= depth) levels_.push_back(std::make_unique<Level>());
    return *levels_[size_t(depth)];
}

void SceneRenderer::Build(World& world, DrawList& out) {
    Build(world.Root(), CameraView(world.camera, world.screen), world.clock.time, out);
    // The screens go over the scene, in screen pixels.
    world.ui().Draw(world, out, TextFont().get());
}

void SceneRenderer::Build(const Node& root, const Affine2& view, double time, DrawList& out) {
    stats_ = {};
    view_ = view;
    time_ = time;
    if (!root.ActiveInHierarchy()) return;
    const Node* parent = root.Parent();
    Visit(root, parent ? parent->WorldMatrix() : Affine3{}, 0);
    LevelAt(0).queue.Flatten(out);
}

void SceneRenderer::Visit(const Node& node, const Affine3& parentWorld, int depth) {
    if (!node.ActiveSelf()) return;
    ++stats_.nodes;
    const Affine3 world = parentWorld * node.LocalMatrix();
    const SortingGroup* group = nullptr;
    for (const auto& c : node.Components())
        if (c->enabled())
            if (auto* g = dynamic_cast<const SortingGroup*>(c.get())) {
                group = g;
                break;
            }
    const int inner = group ? depth + 1 : depth;
    DrawComponents(node, world, LevelAt(inner).queue);
    for (const Node* child : node.Children()) Visit(*child, world, inner);
    if (group) {
        ++stats_.groups;
        Level& level = LevelAt(inner);
        level.flat.Clear();
        level.queue.Flatten(level.flat);
        LevelAt(depth).queue.Submit(group->sortingLayer, group->sortingOrder, level.flat);
    }
}

void SceneRenderer::DrawComponents(const Node& node, const Affine3& world, DrawQueue& queue) {
    for (const auto& c : node.Components()) {
        if (!c->enabled()) continue;
        const Component* comp = c.get();
        if (auto* sr = dynamic_cast<const SpriteRenderer*>(comp)) {
            ++stats_.renderers;
            DrawSprite(*sr, view_ * Flatten(world), queue.Begin(sr->sortingLayer, sr->sortingOrder));
        } else if (auto* ps = dynamic_cast<const ParticleSystem*>(comp)) {
            ++stats_.renderers;
            DrawParticles(*ps, view_, Flatten(world), queue.Begin(ps->sortingLayer, ps->sortingOrder));
        } else if (auto* tr = dynamic_cast<const TrailRenderer*>(comp)) {
            ++stats_.renderers;
            DrawList& list = queue.Begin(tr->sortingLayer, tr->sortingOrder);
            const auto& points = tr->Points();
            if (points.size() < 2 || tr->time <= 0) continue;
            strip_.clear();
            for (const TrailRenderer::Point& p : points) {
                float age = std::clamp(float((time_ - p.born) / double(tr->time)), 0.0f, 1.0f);
                float width = tr->width * (tr->widthCurve ? tr->widthCurve(age) : 1);
                strip_.push_back({{p.position.x, p.position.y}, std::max(0.0f, width), tr->colorGradient.Evaluate(age)});
            }
            list.AddStrip(strip_, view_);
        } else if (auto* lr = dynamic_cast<const LineRenderer*>(comp)) {
            ++stats_.renderers;
            DrawList& list = queue.Begin(lr->sortingLayer, lr->sortingOrder);
            line_.clear();
            for (const Vec3& p : lr->points) {
                Vec3 w = world.Apply(p);
                line_.push_back({w.x, w.y});
            }
            list.AddPolyline(line_, lr->width, lr->startColor, lr->endColor, view_);
        } else if (auto* tm = dynamic_cast<const TextMesh*>(comp)) {
            ++stats_.renderers;
            DrawList& list = queue.Begin(tm->sortingLayer, tm->sortingOrder);
            if (tm->text.empty()) continue;
            const std::shared_ptr<Font>& font = TextFont();
            if (!font || font->LineHeight() <= 0) continue;
            TextStyle style;
            style.color = tm->color;
            style.scale = tm->characterSize / font->LineHeight();
            style.align = AlignOf(tm->alignment);
            style.anchor = AnchorOf(tm->anchor);
            list.AddText(*font, tm->text, view_ * Flatten(world), style);
        }
    }
}

}  // namespace vt
