#include "game/screens/ResumeManager.h"

#include <string>

#include "game/effects/CoinManager.h"
#include "game/flow/GameManager.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/player/Controller.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kResumeManagerStatics{&ResumeManager::ResetStatics, "ResumeManager"};

namespace {
constexpr const char* kRampId = "AppSwitch";
constexpr float kRampTime = 5.0f;
}  // namespace

void ResumeManager::PauseNResume(float delay) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("ResumeManager.PauseNResume").Add("delay", double(delay)));
    if (instance) instance->Invoke("StartResume", delay, [] { if (instance) instance->StartResume(); });
}

vt::WaitUntil ResumeManager::WaitForRealSeconds(float time) {
    const vt::Clock& clock = vt::W().clock;
    const double start = clock.realtimeSinceStartup;
    return vt::WaitUntil{[&clock, start, time] { return clock.realtimeSinceStartup - start >= double(time) - 1e-9; }};
}

// Room for the sequence it runs: the count.
void ResumeManager::ReserveMemory() { vt::W().scheduler.ClaimSequences(1); }

void ResumeManager::Start() { ShowCounter(false); }

void ResumeManager::ShowCounter(bool value) {
    if (!txt_counter) return;
    vt::Node* n = txt_counter->node();
    if (n->ActiveSelf() == value) return;
    n->SetActive(value);
    TraceScreen("resume", value);
}

void ResumeManager::OnApplicationFocus(bool focused) {
    if (!GameManager::inGame) return;
    if (!focused) {
        vt::Tweens::Kill(kRampId);
        StopAllSequences();
        // A resume scheduled by a continue would count down a second time after the return's.
        CancelInvoke("StartResume");
        vt::W().clock.timeScale = 0;
    } else {
        CoinManager::HideAllNow();
        StartResume();
    }
}

void ResumeManager::StartResume() {
    vt::Tweens::Kill(kRampId);
    StopAllSequences();
    CancelInvoke("StartResume");
    Controller::StopControll2();
    vt::W().clock.timeScale = 0;
    ShowCounter(true);
    StartSequence(CounterIE());
}

vt::Sequence ResumeManager::CounterIE() {
    for (int digit = 3; digit >= 1; --digit) {
        counter = digit;
        CounterUpdate();
        co_await WaitForRealSeconds(0.5f);
    }
    CounterEnd();
}

void ResumeManager::CounterUpdate() {
    if (!txt_counter) return;
    txt_counter->SetText(std::to_string(counter));
    // The pulse runs on the real-time clock: the game clock stands still while the digits show.
    vt::Node* n = txt_counter->node();
    vt::Tweens::Kill(n);
    n->localScale = {1, 1, 1};
    vt::Tweens::Scale(n, 1.1f, 0.25f).SetLoops(2, vt::LoopType::Yoyo).SetUpdate(true);
}

void ResumeManager::CounterEnd() {
    Controller::StartControll2();
    ShowCounter(false);
    vt::Clock* clock = &vt::W().clock;
    vt::Tweens::Float(this, [clock] { return clock->timeScale; }, [clock](float v) { clock->timeScale = v; }, 1, kRampTime)
        .SetUpdate(true)
        .SetId(kRampId);
}

}  // namespace Vantrel
