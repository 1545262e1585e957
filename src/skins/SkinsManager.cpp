#include "skins/SkinsManager.h"

#include "lanes/LanesManager.h"
#include "platform/World.h"

namespace Vantrel {

namespace {
constexpr int kOrnamentCount = 9;
constexpr int kSkinCount = 9;
}

void SkinsManager::Awake() {
    instance = this;
    auto& prefs = *vt::W().prefs;
    selectedSkin = prefs.GetIntInRange("selectedSkin", 0, kSkinCount - 1, 0);
    // An absent key must read as "no ornament", not as ornament 0.
    if (prefs.HasKey("selectedOrnament")) {
        selectedOrnament = prefs.GetIntInRange("selectedOrnament", -1, kOrnamentCount - 1, -1);
    } else {
        prefs.SetInt("selectedOrnament", -1);
        selectedOrnament = -1;
    }
    if (LanesManager::instance) LanesManager::instance->ornamentIndex = selectedOrnament;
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
