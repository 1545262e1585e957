#include "game/skins/SkinsManager.h"

#include <algorithm>
#include <vector>

#include "game/lanes/LanesManager.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "game/player/PlayerManager.h"
#include "game/skins/Challenges.h"
#include "game/skins/StoredIndices.h"
#include "game/screens/MenuManager.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kSkinsManagerStatics{&SkinsManager::ResetStatics, "SkinsManager"};

namespace {
// Skin i is unlocked by challenge i (0, the default, always); ornament k by challenge 9 + k.
int SkinChallenge(int skin) { return skin; }
int OrnamentChallenge(int ornament) { return 9 + ornament; }
bool ValidSkin(int i) { return i >= 0 && i < SkinsManager::kSkinCount; }
bool ValidOrnament(int i) { return i >= 0 && i < SkinsManager::kOrnamentCount; }
}  // namespace

void SkinsManager::Awake() {
    instance = this;
    auto& prefs = *vt::W().prefs;
    // A pick outside the catalogue is not a near one: it falls back to the default.
    selectedSkin = prefs.GetIntOfRange("selectedSkin", 0, kSkinCount - 1, 0);
    // An absent key must read as "no ornament", not as ornament 0.
    if (prefs.HasKey("selectedOrnament")) {
        selectedOrnament = prefs.GetIntOfRange("selectedOrnament", -1, kOrnamentCount - 1, -1);
    } else {
        prefs.SetInt("selectedOrnament", -1);
        selectedOrnament = -1;
    }
    if (LanesManager::instance) LanesManager::instance->ornamentIndex = selectedOrnament;
    for (int challenge : ReadIndices(prefs, kMarksKey, 1, Challenges::kChallengeCount - 1)) MarkAttention(challenge);
}

void SkinsManager::MarkAttention(int challenge) {
    for (int i = 0; i < kSkinCount; ++i)
        if (SkinChallenge(i) == challenge) skinAttention_[size_t(i)] = true;
    for (int k = 0; k < kOrnamentCount; ++k)
        if (OrnamentChallenge(k) == challenge) ornamentAttention_[size_t(k)] = true;
}

void SkinsManager::StoreMarks() {
    std::vector<int> marks;
    for (int i = 0; i < kSkinCount; ++i)
        if (skinAttention_[size_t(i)]) marks.push_back(SkinChallenge(i));
    for (int k = 0; k < kOrnamentCount; ++k)
        if (ornamentAttention_[size_t(k)]) marks.push_back(OrnamentChallenge(k));
    WriteIndices(*vt::W().prefs, kMarksKey, marks);
}

bool SkinsManager::IsSkinUnlocked(int index) {
    return index == 0 || (ValidSkin(index) && Challenges::IsChallangeDone(SkinChallenge(index)));
}

bool SkinsManager::IsOrnamentUnlocked(int index) {
    return ValidOrnament(index) && Challenges::IsChallangeDone(OrnamentChallenge(index));
}

void SkinsManager::SelectionShown() {
    if (vt::Tracing())
        vt::Trace(vt::TraceLine("skin").Add("skin", selectedSkin).Add("ornament", selectedOrnament));
}

// ---------------------------------------------------------------------------------------
// Random ornament
// ---------------------------------------------------------------------------------------

void SkinsManager::NewRandomOrnament() {
    if (!instance) return;
    // Any of the nine, earned or not (a later level shows what is still to be won), never the
    // same one twice in a row. No event: the new level's lanes read it as they are made.
    int next = selectedOrnament;
    while (next == selectedOrnament) next = vt::W().random.Range(0, kOrnamentCount);
    selectedOrnament = next;
    SelectionShown();
    vt::W().prefs->SetInt("selectedOrnament", selectedOrnament);
}

// ---------------------------------------------------------------------------------------
// Opening, closing, cells
// ---------------------------------------------------------------------------------------

void SkinsManager::OpenSkins() {
    vt::Trace("SkinsManager.OpenSkins");
    if (instance) instance->Open();
}

void SkinsManager::Open() {
    open_ = true;
    TraceScreen("skins", true);
    RefreshCells();
    Call(hooks.opened);
}

void SkinsManager::RefreshCells() {
    // Marks only ever go on here; they go off when their item is picked, so a mark stays
    // across openings even though each completion is handed over once.
    const std::vector<int> attention = Challenges::GetAttentionList();
    for (int challenge : attention) MarkAttention(challenge);
    StoreMarks();
    Call(hooks.cellsChanged);
}

SkinsManager::Cell SkinsManager::SkinCell(int index) const {
    if (!ValidSkin(index)) return {};
    return {SkinChallenge(index), IsSkinUnlocked(index), index == selectedSkin, skinAttention_[size_t(index)]};
}

SkinsManager::Cell SkinsManager::OrnamentCell(int index) const {
    if (!ValidOrnament(index)) return {};
    return {OrnamentChallenge(index), IsOrnamentUnlocked(index), index == selectedOrnament,
            ornamentAttention_[size_t(index)]};
}

void SkinsManager::OnCloseButton() {
    if (!open_) return;
    open_ = false;
    vt::Trace("SkinsManager.OnCloseButton");
    TraceScreen("skins", false);
    challengeInfo_ = -1;
    vt::W().prefs->SetInt("selectedSkin", selectedSkin);
    Call(hooks.closed);
    PlayerManager::ChangeSkin();
    MenuManager::OutSkinsMenu();
}

// ---------------------------------------------------------------------------------------
// Picks
// ---------------------------------------------------------------------------------------

void SkinsManager::PressSkinCell(int index) {
    if (!ValidSkin(index)) return;
    if (IsSkinUnlocked(index)) SelectSkin(index);
    else SelectSkinSilhouet(index);
}

void SkinsManager::PressOrnamentCell(int index) {
    if (!ValidOrnament(index)) return;
    if (IsOrnamentUnlocked(index)) SelectOrnament(index);
    else SelectOrnamentSilhouet(index);
}

void SkinsManager::SelectSkin(int index) {
    if (index == selectedSkin || !IsSkinUnlocked(index)) return;
    selectedSkin = index;
    skinAttention_[size_t(index)] = false;
    StoreMarks();
    // The ball behind the menu wears the pick at once; it is stored when the menu closes.
    PlayerManager::ChangeSkin();
    SelectionShown();
    Call(hooks.cellsChanged);
}

void SkinsManager::SelectOrnament(int index) {
    if (!IsOrnamentUnlocked(index)) return;
    if (index == selectedOrnament) {
        selectedOrnament = -1;
    } else {
        selectedOrnament = index;
        ornamentAttention_[size_t(index)] = false;
        StoreMarks();
    }
    SelectionShown();
    event_ornament_changed.Raise();
    vt::W().prefs->SetInt("selectedOrnament", selectedOrnament);
    Call(hooks.cellsChanged);
}

void SkinsManager::SelectSkinSilhouet(int index) {
    if (!ValidSkin(index) || IsSkinUnlocked(index)) return;
    challengeInfo_ = SkinChallenge(index);
    if (hooks.challengeInfoOpened) hooks.challengeInfoOpened(challengeInfo_);
}

void SkinsManager::SelectOrnamentSilhouet(int index) {
    if (!ValidOrnament(index) || IsOrnamentUnlocked(index)) return;
    challengeInfo_ = OrnamentChallenge(index);
    if (hooks.challengeInfoOpened) hooks.challengeInfoOpened(challengeInfo_);
}

void SkinsManager::CloseChallengeInfo() { challengeInfo_ = -1; }

// ---------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------

void SkinsManager::ShowArrowsFor(int page) {
    const bool last = page == kPageCount - 1;
    rightArrowShown_ = !last;
    leftArrowShown_ = last;
}

void SkinsManager::OpenPage(int index) {
    if (index == selectedPage) return;
    const int from = selectedPage;
    selectedPage = index;
    if (hooks.pageChanged) hooks.pageChanged(from, index);
}

void SkinsManager::OnPageToggle(int page) {
    if (page < 0 || page >= kPageCount) return;
    tgl_pages = {};
    tgl_pages[size_t(page)] = true;
    OpenPage(page);
    ShowArrowsFor(page);
}

void SkinsManager::OnArrowButton(bool right) {
    if (right ? !rightArrowShown_ : !leftArrowShown_) return;
    const int d = right ? 1 : -1;
    int next = selectedPage + d;
    if (next == kColorsPage) next += d;
    next = std::clamp(next, 0, kPageCount - 1);
    tgl_pages = {};
    tgl_pages[size_t(next)] = true;
    ShowArrowsFor(next);
    OpenPage(next);
}

}  // namespace Vantrel
