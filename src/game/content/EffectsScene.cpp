// The effects of the play field: the shock-wave pool, the perfect-hit bursts, the shared
// effect materials, the praise words and the score pop-ups.
#include <memory>
#include <string>

#include "game/content/Art.h"
#include "game/content/SceneParts.h"
#include "game/effects/Effects.h"

namespace Vantrel::content {

using vt::Color;
using vt::Node;

namespace {

// Perfect mode breaks a lane every 0.03 s and a wave lives 0.3 s: ten at once at most, so
// twelve waves never reuse one that is still growing.
constexpr int kWavePool = 12;
// Diameter of a wave at scale 1: a little over the narrowest pane, so the flash reads as the
// pane bursting; it grows to twice that.
constexpr float kWaveSize = 2.0f;
// One burst per combo step; entry 0 is never fired (the first perfect hit plays burst 1),
// it is there so that entry k matches "combo before the hit + 1".
constexpr int kBursts = 6;
// Over the lanes (whose parts sort up to 9) and under the ball's perfect line (27).
constexpr int kWaveOrder = 25;
constexpr int kBurstOrder = 26;
// Praise words last 1 s and come at most once a bounce (0.65 s at the top speed): three
// texts never reuse a visible one. Score pop-ups live about 1.2 s: four.
constexpr int kPraisePool = 3;
constexpr int kCoinPool = 4;
// Texts sit above everything in the field.
constexpr int kTextOrder = 60;
// A saturated gold: pale glass and pale skies swallow a near-white word, dark palettes do not
// swallow this one either. Gold itself is light (about 1.6:1 against the palest skies), so a
// dark brown rim around every stroke carries the contrast: gold on it reads at over 7:1
// whatever lies behind, and the rim itself stands out on the light palettes where the gold
// would not.
const Color kPraiseColor = Color::Hex(0xFFC531);
const Color kPraiseRim = Color::Hex(0x3A2200);
// About a tenth of a stroke's length at the word's size: a rim that reads at a glance without
// closing the counters of the letters.
constexpr float kPraiseRimWidth = 0.055f;
constexpr float kPraiseSize = 0.9f;

vt::ParticleSystem* BurstSystem(Node* n, int k, bool cloud) {
    auto* ps = n->AddComponent<vt::ParticleSystem>();
    ps->worldSpace = true;  // a burst stays where the pane broke while its entry is reused
    ps->sprite = GetArt().softDot;
    ps->sortingOrder = kBurstOrder;
    ps->additive = true;
    ps->alphaOverLife = [](float t) { return 1 - t; };
    if (cloud) {
        // Slow, large puffs that swell and fade: the glow around the sparks.
        ps->burstCount = 4 + 2 * k;
        SetStartRanges(ps, {0.3f, 1.2f}, {0.4f, 0.7f}, {0.8f, 1.4f + 0.2f * float(k)});
        ps->drag = 2;
        ps->sizeOverLife = [](float t) { return 0.6f + 0.8f * t; };
    } else {
        // Sparks: more and faster with every step of the combo.
        ps->burstCount = 8 + 6 * k;
        SetStartRanges(ps, {3 + 0.5f * float(k), 7 + 1.5f * float(k)}, {0.35f, 0.6f}, {0.08f, 0.22f});
        ps->gravity = 6;
        ps->drag = 1.5f;
        ps->sizeOverLife = [](float t) { return 1 - t; };
    }
    return ps;
}

void BuildExplosions(Node* n, ExplosionManager* m) {
    const Art& art = GetArt();
    // Every material starts in palette 8, the menu palette of a fresh device; the palette
    // logic sets the real one before anything shows.
    constexpr int kFirst = 8;
    const Palette& first = art.palettes[kFirst];
    m->mat_partciles_break = std::make_shared<SharedMaterial>();
    m->mat_partciles_break->SetMainTexture(art.particleTextures[kFirst]);
    m->mat_partciles_block = std::make_shared<SharedMaterial>(first.blockParticle);
    m->mat_wave_block = std::make_shared<SharedMaterial>(first.wave);
    m->mat_particles_perfect = std::make_shared<SharedMaterial>(first.perfectZone);
    m->mat_particles_perfect_cloud = std::make_shared<SharedMaterial>(first.perfectZone);
    for (const Palette& p : art.palettes) {
        m->clr_partciles_block.push_back(p.blockParticle);
        m->clr_wave_block.push_back(p.wave);
    }

    for (int i = 0; i < kWavePool; ++i) {
        Node* entry = n->CreateChild("Explosion_" + std::to_string(i));
        auto* e = entry->AddComponent<Explosion>();
        Node* wave = entry->CreateChild("Wave");
        auto* sr = AddSprite(wave, art.wave, Color::White().WithAlpha(0), kWaveOrder);
        sr->size = {kWaveSize, kWaveSize};
        UseSharedMaterial(wave, *m->mat_wave_block);
        e->sr_wave = sr;
        entry->SetActive(false);
        m->class_explosions.push_back(e);
        m->tr_explosions.push_back(entry);
    }

    for (int k = 0; k < kBursts; ++k) {
        Node* entry = n->CreateChild("PerfectBurst_" + std::to_string(k));
        auto* sparks = BurstSystem(entry, k, false);
        UseSharedMaterial(entry, *m->mat_particles_perfect);
        Node* cloudNode = entry->CreateChild("Cloud");
        BurstSystem(cloudNode, k, true);
        UseSharedMaterial(cloudNode, *m->mat_particles_perfect_cloud);
        m->ps_explosions.push_back(sparks);
        m->tr_ps_explosions.push_back(entry);
    }
}

vt::TextMesh* AddText(Node* n, float size, Color color) {
    auto* t = n->AddComponent<vt::TextMesh>();
    t->characterSize = size;
    t->color = color;
    t->sortingOrder = kTextOrder;
    return t;
}

}  // namespace

TextLook PraiseLook() { return {kPraiseColor, kPraiseRim, kPraiseRimWidth, kPraiseSize}; }

void ApplyLook(vt::TextMesh* text, const TextLook& look, float fillAlpha) {
    text->color = look.fill.WithAlpha(fillAlpha);
    text->characterSize = look.characterSize;
    text->outlineColor = look.outline;
    text->outlineWidth = look.outlineWidth;
}

EffectsParts BuildEffects(Node* sys) {
    EffectsParts out;
    Node* explosions = sys->CreateChild("ExplosionManager");
    out.explosions = explosions->AddComponent<ExplosionManager>();
    BuildExplosions(explosions, out.explosions);

    Node* praise = sys->CreateChild("PerfectTextManager");
    out.perfectTexts = praise->AddComponent<PerfectTextManager>();
    for (int i = 0; i < kPraisePool; ++i) {
        Node* n = praise->CreateChild("PerfectText_" + std::to_string(i));
        auto* pt = n->AddComponent<PerfectText>();
        // Invisible until its first animation sets the start colour.
        pt->txt_perfect = AddText(n, kPraiseSize, kPraiseColor.WithAlpha(0));
        ApplyLook(pt->txt_perfect, PraiseLook(), 0);
        pt->clr_startColor = kPraiseColor;
        out.perfectTexts->class_texts.push_back(pt);
    }

    Node* coins = sys->CreateChild("CoinManager");
    out.coins = coins->AddComponent<CoinManager>();
    for (int i = 0; i < kCoinPool; ++i) {
        // The names must differ: each text's colour animations carry its name.
        Node* n = coins->CreateChild("Coin_" + std::to_string(i));
        auto* c = n->AddComponent<Coin>();
        c->txt_front = AddText(n, 0.7f, Color::White().WithAlpha(0));
        out.coins->class_coins.push_back(c);
    }
    return out;
}

}  // namespace Vantrel::content
