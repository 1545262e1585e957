#include "game/screens/PerfectCounter.h"

#include "game/flow/GameManager.h"
#include "game/obstacles/BoostersManager.h"
#include "platform/core/Trace.h"
#include "platform/time/Tween.h"
#include "platform/scene/SceneStatics.h"
#include "platform/scene/World.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kPerfectCounterStatics{&PerfectCounter::ResetStatics, "PerfectCounter"};

void PerfectCounter::Refresh() {
    vt::Trace("PerfectCounter.Refresh");
    if (instance) instance->ZeroCircle();
}

// Room for the sequence it runs: its closing.
void PerfectCounter::ReserveMemory() { vt::W().scheduler.ClaimSequences(1); }

void PerfectCounter::Awake() {
    GameManager::event_perfect_hit.Subscribe(this, [this] { UpdateCircle(); });
    GameManager::event_perfect_reach.Subscribe(this, [this] { FinalCircle(); });
    GameManager::event_perfect_reset.Subscribe(this, [this] { ZeroCircle(); });
    GameManager::event_player_dead.Subscribe(this, [this] { ZeroCircle(); });
    BoostersManager::event_claimed_breaker.Subscribe(this, [this] { ZeroCircle(); });
}

void PerfectCounter::Start() {
    if (sr_halfCircle) sr_halfCircle->SetEnabled(false);
}

void PerfectCounter::Show(int entry) {
    if (!sr_halfCircle || entry < 0) return;
    if (size_t(entry) < clr_colors.size()) sr_halfCircle->color = clr_colors[size_t(entry)];
    if (size_t(entry) < sprite_halfCircles.size()) sr_halfCircle->sprite = sprite_halfCircles[size_t(entry)];
}

void PerfectCounter::UpdateCircle() {
    if (!sr_halfCircle) return;
    sr_halfCircle->SetEnabled(true);
    counter += 1;
    if (size_t(counter) < sprite_halfCircles.size()) Show(counter - 1);
}

void PerfectCounter::FinalCircle() {
    if (!sr_halfCircle) return;
    Show(4);
    vt::Tweens::Fade(sr_halfCircle, 0, 0.5f);
    vt::Tweens::Scale(sr_halfCircle->node(), 2, 0.5f).OnComplete([this] { DisappearComplete(); });
}

void PerfectCounter::DisappearComplete() {
    if (!sr_halfCircle) return;
    sr_halfCircle->node()->localScale = {1, 1, 1};
    sr_halfCircle->SetEnabled(false);
}

void PerfectCounter::ZeroCircle() {
    if (sr_halfCircle && sr_halfCircle->enabled())
        StartSequence(ClosingIE());
    else
        counter = 0;
}

vt::Sequence PerfectCounter::ClosingIE() {
    // Two stages per step: the circle winds down quickly, and a second closing started on
    // top of this one lowers the same counter.
    while (counter > 0) {
        counter -= 1;
        Show(counter);
        co_await vt::Wait(0.15);
        counter -= 1;
    }
    counter = 0;
    if (sr_halfCircle) sr_halfCircle->SetEnabled(false);
}

}  // namespace Vantrel
