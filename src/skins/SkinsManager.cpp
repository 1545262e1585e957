#include "skins/SkinsManager.h"

#include "lanes/LanesManager.h"
#include "platform/World.h"
#include "ui/MenuManager.h"
#include "ui/ScreenTrace.h"

namespace Vantrel {

namespace {
constexpr int kOrnamentCount = 9;
}

void SkinsManager::Awake() {
    instance = this;
    auto& prefs = *vt::W().prefs;
    selectedSkin = prefs.GetInt("selectedSkin");
    // An absent key must read as "no ornament", not as ornament 0.
    if (prefs.HasKey("selectedOrnament")) {
        selectedOrnament = prefs.GetInt("selectedOrnament");
    } else {
        prefs.SetInt("selectedOrnament", -1);
        selectedOrnament = -1;
    }
    if (LanesManager::instance) LanesManager::instance->ornamentIndex = selectedOrnament;
}

void SkinsManager::OpenSkins() {
    vt::Trace("SkinsManager.OpenSkins");
    TraceScreen("skins", true);
    TraceScreen("skins", false);
    MenuManager::OutSkinsMenu();
}

void SkinsManager::NewRandomOrnament() {
    if (!instance) return;
    // Locked ornaments are as likely as unlocked ones; the new level's lanes read it when built.
    int pick;
    do {
        pick = vt::W().random.Range(0, kOrnamentCount);
    } while (pick == selectedOrnament);
    selectedOrnament = pick;
    vt::W().prefs->SetInt("selectedOrnament", selectedOrnament);
}

}  // namespace Vantrel
