// The skins menu's logic on the whole scene: what the cells show, picks that show on the ball
// and the blocks at once, the ornament toggle, storing on close only, the arrows passing over
// the colours page, attention marks across openings, and the random ornament of later levels.
#include <gtest/gtest.h>

#include <set>

#include "game/flow/GameManager.h"
#include "game/lanes/LaneRig.h"
#include "game/skins/Challenges.h"
#include "game/skins/SkinsManager.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

// A player on level 5 who has earned skins 2 and 5 and ornaments 1 and 4 (challenges 10 and 13).
vt::Prefs::Map Earned(vt::Prefs::Map more = {}) {
    // The entries are layered so that later ones win: the base prefs, then the first start and the
    // four done flags, then the entries of `more`. A test can therefore replace any of them.
    auto prefs = PlayedPrefs(5);
    prefs["first_run"] = std::string("03/01/2026 10:00:00");
    // A skin's challenge has the skin's own number, while ornament k belongs to challenge 9 + k,
    // so flags 10 and 13 unlock ornaments 1 and 4.
    for (int i : {2, 5, 10, 13}) prefs["challengeDone_" + std::to_string(i)] = 1;
    for (auto& [k, v] : more) prefs[k] = v;
    return prefs;
}

// The lane scene with the skins menu already open. The log is cleared after the opening, so the
// lines a test reads come from its own actions.
struct MenuRig : LaneRig {
    explicit MenuRig(vt::Prefs::Map stored = Earned()) : LaneRig(std::move(stored)) {
        // The menu's logic on its own: the scene's stand-in that hands straight back to the
        // start menu is not wanted here.
        SkinsManager::instance->hooks.opened = nullptr;
        // Opening is also the moment when unlocks not yet seen turn into attention marks, so prefs
        // that carry such unlocks show their marks as soon as the rig exists.
        SkinsManager::OpenSkins();
        ClearLog();
    }
    SkinsManager& menu() { return *SkinsManager::instance; }
    vt::Prefs& prefs() { return session.prefs; }
    // Looks at one skin's object only. To prove a switch, a test also has to ask that the previous
    // skin is off.
    bool BallWears(int skin) { return scene().player->obj_skins[size_t(skin)]->ActiveSelf(); }
    // Checks both blocks of each lane without a finish ornament; the other lanes are skipped. -1
    // means no ornament and goes through the same sprite lookup as a real index.
    void ExpectBlocksShow(int ornament) {
        for (Lane* lane : Lanes())
            if (!lane->hasFinishOrnament) {
                EXPECT_EQ(lane->class_block_left->sr_ornament->sprite, Container::GetOrnamentSprite(ornament));
                EXPECT_EQ(lane->class_block_right->sr_ornament->sprite, Container::GetOrnamentSprite(ornament));
            }
    }
};

TEST(SkinsManagerTest, CellsShowWhatIsEarnedAndMarkTheCurrentPick) {
    MenuRig rig(Earned({{"selectedSkin", 5}, {"selectedOrnament", 4}}));
    for (int i = 0; i < SkinsManager::kSkinCount; ++i) {
        SCOPED_TRACE(i);
        SkinsManager::Cell c = rig.menu().SkinCell(i);
        EXPECT_EQ(c.challengeIndex, i);
        // Skin 0 is open without a stored flag because challenge 0 counts as done. Ornament 0 has
        // no such exception: it hangs on challenge 9, which is not done here.
        EXPECT_EQ(c.unlocked, i == 0 || i == 2 || i == 5);
        EXPECT_EQ(c.marked, i == 5);
        SkinsManager::Cell o = rig.menu().OrnamentCell(i);
        EXPECT_EQ(o.challengeIndex, 9 + i);
        EXPECT_EQ(o.unlocked, i == 1 || i == 4);
        EXPECT_EQ(o.marked, i == 4);
    }
    EXPECT_TRUE(rig.menu().IsOpen());
}

TEST(SkinsManagerTest, ASkinPickShowsOnTheBallAtOnceAndIsStoredOnCloseNotOnLeavingTheApp) {
    MenuRig rig;
    rig.menu().PressSkinCell(2);
    EXPECT_EQ(SkinsManager::selectedSkin, 2);
    EXPECT_TRUE(rig.BallWears(2));
    EXPECT_FALSE(rig.BallWears(0));
    EXPECT_TRUE(rig.menu().SkinCell(2).marked);
    EXPECT_FALSE(rig.menu().SkinCell(0).marked);
    // The line carries the whole outfit, not just the part that changed, hence the -1 for the
    // ornament that is not worn.
    EXPECT_EQ(rig.Lines("skin"), std::vector<std::string>{R"("ev":"skin","skin":2,"ornament":-1)"});

    // Focus changes are queued, so each one is followed by a step before the next is sent or the
    // prefs are read.
    rig.w().QueueFocus(false);
    rig.Step();
    rig.w().QueueFocus(true);
    rig.Step();
    EXPECT_FALSE(rig.prefs().HasKey("selectedSkin")) << "leaving the app stores nothing";

    rig.menu().OnCloseButton();
    EXPECT_EQ(rig.prefs().GetInt("selectedSkin"), 2);
    EXPECT_FALSE(rig.menu().IsOpen());
    EXPECT_EQ(rig.Count("MenuManager.OutSkinsMenu"), 1);
    EXPECT_TRUE(rig.BallWears(2));
}

// Pressing a locked cell and selecting a locked item differ: the press opens the challenge info,
// the direct selection is silently ignored. Neither changes the outfit or logs a pick.
TEST(SkinsManagerTest, LockedCellsOpenTheirChallengeAndPickNothing) {
    MenuRig rig;
    std::vector<int> opened;
    rig.menu().hooks.challengeInfoOpened = [&](int index) { opened.push_back(index); };
    rig.menu().PressSkinCell(3);
    rig.menu().PressOrnamentCell(8);
    rig.menu().SelectSkin(7);      // a stray pick of a locked skin
    rig.menu().SelectOrnament(0);  // and of a locked ornament
    rig.menu().PressSkinCell(9);   // no such cell
    // Only the two presses on existing locked cells are reported. Ornament 8 gives 9 + 8 = 17;
    // skin 3 keeps its number.
    EXPECT_EQ(opened, (std::vector<int>{3, 17}));
    EXPECT_EQ(rig.menu().ChallengeInfoIndex(), 17);
    EXPECT_EQ(SkinsManager::selectedSkin, 0);
    EXPECT_EQ(SkinsManager::selectedOrnament, -1);
    EXPECT_TRUE(rig.Lines("skin").empty());
    rig.menu().CloseChallengeInfo();
    EXPECT_EQ(rig.menu().ChallengeInfoIndex(), -1);
}

TEST(SkinsManagerTest, PickingTheWornOrnamentRemovesItAndPickingItAgainRestoresIt) {
    MenuRig rig(Earned({{"selectedOrnament", 4}}));
    int raised = 0;
    SkinsManager::event_ornament_changed.Subscribe([&] { ++raised; });
    rig.ExpectBlocksShow(4);

    rig.menu().PressOrnamentCell(4);
    EXPECT_EQ(SkinsManager::selectedOrnament, -1);
    // An ornament pick is in the prefs right after the press, while the menu is still open. A skin
    // pick is stored only when the menu closes.
    EXPECT_EQ(rig.prefs().GetInt("selectedOrnament"), -1);
    EXPECT_FALSE(rig.menu().OrnamentCell(4).marked);
    rig.ExpectBlocksShow(-1);

    rig.menu().PressOrnamentCell(4);
    EXPECT_EQ(SkinsManager::selectedOrnament, 4);
    EXPECT_EQ(rig.prefs().GetInt("selectedOrnament"), 4);
    rig.ExpectBlocksShow(4);

    rig.menu().PressOrnamentCell(1);
    EXPECT_EQ(rig.prefs().GetInt("selectedOrnament"), 1);
    rig.ExpectBlocksShow(1);
    // Removing, restoring and replacing each raise the event once: 4 to -1, -1 to 4, then 4 to 1.
    // The last is a single change, with no removal in between.
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(rig.Lines("skin"), (std::vector<std::string>{R"("ev":"skin","skin":0,"ornament":-1)",
                                                           R"("ev":"skin","skin":0,"ornament":4)",
                                                           R"("ev":"skin","skin":0,"ornament":1)"}));
}

TEST(SkinsManagerTest, ArrowsPassOverTheColoursPageWhichOnlyItsToggleOpens) {
    MenuRig rig;
    SkinsManager& m = rig.menu();
    std::vector<std::pair<int, int>> slides;
    m.hooks.pageChanged = [&](int from, int to) { slides.push_back({from, to}); };
    EXPECT_FALSE(m.LeftArrowShown());
    EXPECT_TRUE(m.RightArrowShown());

    m.OnArrowButton(false);  // hidden: nothing
    EXPECT_EQ(m.SelectedPage(), 0);
    // From page 0 the right arrow lands on 2, since 1 is the colours page.
    m.OnArrowButton(true);
    EXPECT_EQ(m.SelectedPage(), 2);
    EXPECT_TRUE(m.PageToggle(2));
    EXPECT_FALSE(m.PageToggle(0));
    EXPECT_TRUE(m.LeftArrowShown());
    EXPECT_FALSE(m.RightArrowShown());
    m.OnArrowButton(true);  // hidden: nothing
    m.OnArrowButton(false);
    EXPECT_EQ(m.SelectedPage(), 0);

    m.OnPageToggle(1);
    EXPECT_EQ(m.SelectedPage(), 1);
    // The colours page can be left to the right by arrow, but it offers no way to the left.
    EXPECT_TRUE(m.RightArrowShown());
    EXPECT_FALSE(m.LeftArrowShown());
    m.OnPageToggle(1);  // already open: no slide
    m.OnArrowButton(true);
    EXPECT_EQ(m.SelectedPage(), 2);
    // Four slides for seven calls: the two presses on hidden arrows and the toggle of the page
    // already open must not reach the hook.
    EXPECT_EQ(slides, (std::vector<std::pair<int, int>>{{0, 2}, {2, 0}, {0, 1}, {1, 2}}));

    // The page survives closing.
    m.OnCloseButton();
    SkinsManager::OpenSkins();
    EXPECT_EQ(m.SelectedPage(), 2);
}

TEST(SkinsManagerTest, AttentionMarksStayAcrossOpeningsUntilTheItemIsPicked) {
    // Both counters sit one below a goal: 500 crashes for challenge 4, and 200 perfects shared by
    // challenges 7 and 14. One call to each therefore yields three unlocks, and 14 - 9 = 5 is the
    // ornament.
    MenuRig rig(Earned({{"crashed_platforms", 499}, {"perfect_modes", 199}}));
    rig.menu().OnCloseButton();
    Challenges::PlatformCrashed();     // completes 4: skin 4
    Challenges::PerfectModeReached();  // completes 7 and 14: skin 7, ornament 5
    auto marks = [&] {
        std::set<std::string> out;
        for (int i = 0; i < 9; ++i) {
            if (rig.menu().SkinCell(i).attention) out.insert("skin " + std::to_string(i));
            if (rig.menu().OrnamentCell(i).attention) out.insert("ornament " + std::to_string(i));
        }
        return out;
    };
    EXPECT_TRUE(marks().empty()) << "marks appear when the menu opens";
    SkinsManager::OpenSkins();
    EXPECT_EQ(marks(), (std::set<std::string>{"skin 4", "skin 7", "ornament 5"}));
    EXPECT_TRUE(rig.menu().SkinCell(4).unlocked);

    // Picking skin 4 takes off its mark alone; merely opening or closing the menu takes off none.
    rig.menu().PressSkinCell(4);
    rig.menu().OnCloseButton();
    SkinsManager::OpenSkins();  // nothing new handed over: the unpicked marks stay
    EXPECT_EQ(marks(), (std::set<std::string>{"skin 7", "ornament 5"}));
}

TEST(SkinsManagerTest, AStoredPickOutsideTheCatalogueFallsBackToTheDefault) {
    struct Case {
        int skin, ornament;
        int wornSkin, wornOrnament;
    } cases[] = {
        {12, 40, 0, -1},  // beyond the last: not the last (a locked skin), but the default
        {-3, -7, 0, -1},
        {5, 4, 5, 4},     // in range: as stored
    };
    // Skin 5 and ornament 4 are earned in these prefs, so the in-range row can be worn. For the
    // ornament, any negative value such as -7 has to end up as exactly -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skin) + "/" + std::to_string(c.ornament));
        MenuRig rig(Earned({{"selectedSkin", c.skin}, {"selectedOrnament", c.ornament}}));
        EXPECT_TRUE(rig.BallWears(c.wornSkin));
        EXPECT_EQ(SkinsManager::selectedOrnament, c.wornOrnament);
        rig.ExpectBlocksShow(c.wornOrnament);
        for (int i = 0; i < SkinsManager::kSkinCount; ++i) {
            EXPECT_EQ(rig.menu().SkinCell(i).marked, i == c.wornSkin) << "skin cell " << i;
            EXPECT_EQ(rig.menu().OrnamentCell(i).marked, i == c.wornOrnament) << "ornament cell " << i;
        }
    }
}

std::set<std::string> Marks(MenuRig& rig) {
    std::set<std::string> out;
    for (int i = 0; i < 9; ++i) {
        if (rig.menu().SkinCell(i).attention) out.insert("skin " + std::to_string(i));
        if (rig.menu().OrnamentCell(i).attention) out.insert("ornament " + std::to_string(i));
    }
    return out;
}

TEST(SkinsManagerTest, UnseenUnlocksAndTheirMarksOutliveARestart) {
    vt::Prefs::Map stored;
    {
        MenuRig rig(Earned({{"crashed_platforms", 499}, {"perfect_modes", 199}}));
        rig.menu().OnCloseButton();
        Challenges::PlatformCrashed();     // skin 4
        Challenges::PerfectModeReached();  // skin 7, ornament 5
        // The values are copied while the rig that owns the prefs still exists; this copy is what
        // the next launch starts from.
        stored = rig.prefs().Values();     // and the game is quit before the menu opens again
    }
    {
        MenuRig rig(stored);  // opens the menu
        EXPECT_EQ(Marks(rig), (std::set<std::string>{"skin 4", "skin 7", "ornament 5"}));
        rig.menu().PressSkinCell(4);
        rig.menu().OnCloseButton();
        stored = rig.prefs().Values();
    }
    // A third launch shows that taking off a mark is stored too, and not just forgotten with the
    // second rig.
    MenuRig rig(stored);
    EXPECT_EQ(Marks(rig), (std::set<std::string>{"skin 7", "ornament 5"})) << "a picked item's mark stays off";
}

TEST(SkinsManagerTest, NewLevelsDrawAnyOtherOrnamentAndTheNextLanesWearIt) {
    struct Case {
        std::set<int> earned;
        int wearing;
    } cases[] = {
        {{}, -1},  // nothing earned: still any of the nine
        {{4}, 4},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earned.size());
        // Built from the plain played prefs, not from Earned, whose flags for challenges 10 and 13
        // would spoil the row where nothing is earned.
        auto prefs = PlayedPrefs(12);
        prefs["first_run"] = std::string("03/01/2026 10:00:00");
        prefs["selectedOrnament"] = c.wearing;
        for (int k : c.earned) prefs["challengeDone_" + std::to_string(9 + k)] = 1;
        MenuRig rig(prefs);
        rig.menu().OnCloseButton();
        int raised = 0;
        SkinsManager::event_ornament_changed.Subscribe([&] { ++raised; });
        std::set<int> seen;
        int previous = c.wearing;
        // With eight equally likely candidates per draw, a given ornament would stay unseen
        // through 200 draws with a chance of about (7/8)^200, roughly 2.5 in a trillion, so the
        // check for all nine does not depend on luck.
        for (int draw = 0; draw < 200; ++draw) {
            SkinsManager::NewRandomOrnament();
            const int now = SkinsManager::selectedOrnament;
            // The first draw is compared with the ornament worn at the start, each later one with
            // the draw before it. When -1 was worn, this asks only that some ornament is put on.
            EXPECT_NE(now, previous);
            EXPECT_TRUE(now >= 0 && now <= 8) << now;
            EXPECT_EQ(rig.prefs().GetInt("selectedOrnament"), now);
            seen.insert(now);
            previous = now;
        }
        EXPECT_EQ(seen.size(), 9u) << "locked ones are drawn as freely as earned ones";
        // A draw changes and stores the selection without raising the event. The lanes generated
        // next are the ones checked for the new ornament.
        EXPECT_EQ(raised, 0);
        GameManager::GenerateStartLanes();
        rig.ExpectBlocksShow(SkinsManager::selectedOrnament);
    }
}

}  // namespace
