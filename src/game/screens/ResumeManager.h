// Freezes the game clock when the app loses focus during a run, and on return (or after a
// continue) counts 3-2-1 on the real-time clock before handing the control back and easing
// the clock from standstill to normal speed over five seconds.
#pragma once
#include "platform/scene/Scene.h"
#include "platform/time/Sequence.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ResumeManager : public vt::Component {
public:
    ResumeManager() { instance = this; }
    ~ResumeManager() override { if (instance == this) instance = nullptr; }

    vt::ui::Text* txt_counter = nullptr;

    static void PauseNResume(float delay);
    // Waits until `time` seconds of real time have passed, tested once per frame.
    static vt::WaitUntil WaitForRealSeconds(float time);
    static void ResetStatics() { instance = nullptr; }

    void StartResume();
    int Counter() const { return counter; }

protected:
    void ReserveMemory() override;  // claims the sequences it runs
    void Start() override;
    void OnApplicationFocus(bool focused) override;

private:
    static inline ResumeManager* instance = nullptr;
    vt::Sequence CounterIE();
    void CounterUpdate();
    void CounterEnd();
    void ShowCounter(bool value);

    int counter = 0;
};

}  // namespace Vantrel
