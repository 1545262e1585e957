// The chosen ball skin and block ornament, what the skins menu offers and how its picks,
// pages and attention marks behave, and the random ornament of each level from level 10 on.
// This is the menu's logic; the screen that draws it binds its buttons and toggles to the
// operations below, reads the cell and arrow state, and runs its animations from the hooks.
#pragma once
#include <array>
#include <functional>

#include "platform/core/Event.h"
#include "platform/core/Function.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class SkinsManager : public vt::Component {
public:
    static constexpr int kSkinCount = 9;
    static constexpr int kOrnamentCount = 9;
    static constexpr int kSkinsPage = 0, kColorsPage = 1, kOrnamentsPage = 2, kPageCount = 3;

    SkinsManager() { instance = this; }
    ~SkinsManager() override { if (instance == this) instance = nullptr; }

    static inline SkinsManager* instance = nullptr;
    static inline int selectedSkin = 0;
    static inline int selectedOrnament = -1;
    // The player picked another ornament in the menu.
    static inline vt::Event event_ornament_changed;

    // Start menu, and the game-over screen's OK on its last unlock.
    static void OpenSkins();
    // The run flow, when a level from 10 on begins: another ornament, at random.
    static void NewRandomOrnament();
    static void ResetStatics() { instance = nullptr; selectedSkin = 0; selectedOrnament = -1; event_ornament_changed.Clear(); }

    // ---- What the screen calls ----------------------------------------------------------
    // A cell was pressed: an unlocked one picks its item, a locked one opens the challenge
    // pop-up (SelectSkinSilhouet / SelectOrnamentSilhouet). Out-of-range cells do nothing.
    void PressSkinCell(int index);
    void PressOrnamentCell(int index);
    // Picks. A skin pick shows on the ball at once and is stored when the menu closes; an
    // ornament pick toggles (picking the current one removes it), shows at once and is stored.
    // Picks of locked items are ignored.
    void SelectSkin(int index);
    void SelectOrnament(int index);
    void SelectColor(int) {}  // colour cells pick nothing
    void SelectSkinSilhouet(int index);
    void SelectOrnamentSilhouet(int index);
    void CloseChallengeInfo();
    // The close button: stores the skin, dresses the ball, hands back to the start menu.
    void OnCloseButton();
    // A page toggle was switched on by the player (the toggles work as a group).
    void OnPageToggle(int page);
    // The arrows: they pass over the colours page. A press on a hidden arrow does nothing.
    void OnArrowButton(bool right);

    // ---- What the screen shows ----------------------------------------------------------
    struct Cell {
        int challengeIndex = 0;  // the challenge that unlocks the item
        bool unlocked = false;   // the item itself, else its silhouette
        bool marked = false;     // the current pick: marked and animated
        bool attention = false;  // unlocked since an earlier opening and not picked yet
    };
    Cell SkinCell(int index) const;
    Cell OrnamentCell(int index) const;
    static bool IsSkinUnlocked(int index);
    static bool IsOrnamentUnlocked(int index);
    bool IsOpen() const { return open_; }
    int SelectedPage() const { return selectedPage; }
    bool PageToggle(int page) const { return page >= 0 && page < kPageCount && tgl_pages[size_t(page)]; }
    bool LeftArrowShown() const { return leftArrowShown_; }
    bool RightArrowShown() const { return rightArrowShown_; }
    int ChallengeInfoIndex() const { return challengeInfo_; }  // -1 while the pop-up is closed

    // The screen's animations. Each hook is optional and runs after the state has changed.
    struct Hooks {
        vt::Function<void()> opened;                       // slices drop in, close button slides
        vt::Function<void()> closed;                       // slices fall out, then the screen goes
        vt::Function<void(int from, int to)> pageChanged;  // rows slide out and in
        vt::Function<void()> cellsChanged;                 // marks, animations or attention changed
        vt::Function<void(int challengeIndex)> challengeInfoOpened;
    };
    Hooks hooks;

protected:
    void Awake() override;

private:
    void Open();
    void RefreshCells();
    void MarkAttention(int challengeIndex);
    void StoreMarks();
    // The attention marks still on, by challenge index, kept between sessions.
    static constexpr const char* kMarksKey = "attentionMarks";
    void OpenPage(int index);
    void ShowArrowsFor(int page);
    static void SelectionShown();  // {"ev":"skin",...}
    static void Call(const vt::Function<void()>& f) { if (f) f(); }

    bool open_ = false;
    int selectedPage = kSkinsPage;
    std::array<bool, kPageCount> tgl_pages{true, false, false};
    bool leftArrowShown_ = false, rightArrowShown_ = true;
    std::array<bool, kSkinCount> skinAttention_{};
    std::array<bool, kOrnamentCount> ornamentAttention_{};
    int challengeInfo_ = -1;
};

}  // namespace Vantrel
