// The chosen ball skin and block ornament (stored), and the random ornament of each level
// from level 10 on. The skins menu itself is still to come.
#pragma once
#include "platform/Event.h"
#include "platform/Scene.h"

namespace Vantrel {

class SkinsManager : public vt::Component {
public:
    SkinsManager() { instance = this; }
    ~SkinsManager() override { if (instance == this) instance = nullptr; }

    static inline SkinsManager* instance = nullptr;
    static inline int selectedSkin = 0;
    static inline int selectedOrnament = -1;
    static inline vt::Event event_ornament_changed;

    static void NewRandomOrnament();
    // Opens the skins menu; until it exists, it comes back at once.
    static void OpenSkins();
    static void ResetStatics() { instance = nullptr; selectedSkin = 0; selectedOrnament = -1; event_ornament_changed.Clear(); }

protected:
    void Awake() override;
};

}  // namespace Vantrel
