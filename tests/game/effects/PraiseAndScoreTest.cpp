// The praise-word pool and the score pop-up pool: turn order, the animations' end states,
// the word draw, and hiding the score texts in the middle of their fades.
#include <gtest/gtest.h>

#include <set>

#include "game/effects/EffectsRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::EffectsRig;

// Drives two text pools, the praise words and the score pop-ups, through their managers' static
// calls and checks how the texts move and fade. Make has to run before the first static call,
// because it creates the manager and its pool. v3_position must be set before the call that starts
// a text, which places the text there. Entries are taken in turn, and a praise word still in
// motion starts afresh when its turn comes.
class PraiseTest : public ::testing::Test {
protected:
    void Make(int pool, vt::Color start) {
        vt::Node* n = rig.w.CreateNode("Praise");
        m = n->AddComponent<PerfectTextManager>();
        for (int i = 0; i < pool; ++i) {
            vt::Node* t = n->CreateChild("Text_" + std::to_string(i));
            auto* pt = t->AddComponent<PerfectText>();
            pt->txt_perfect = t->AddComponent<vt::TextMesh>();
            pt->clr_startColor = start;
            m->class_texts.push_back(pt);
        }
        rig.Build();
    }
    vt::Node* Text(int i) const { return m->class_texts[size_t(i)]->txt_perfect->node(); }

    EffectsRig rig;
    PerfectTextManager* m = nullptr;
};

TEST_F(PraiseTest, FivePerfectHitsUseThePoolInTurn) {
    Make(3, vt::Color::White());
    const int expected[] = {0, 1, 2, 0, 1};
    for (int hit = 0; hit < 5; ++hit) {
        PerfectTextManager::v3_position = {float(hit), -2, 0};
        PerfectTextManager::CreateText();
        EXPECT_EQ(Text(expected[hit])->Position(), PerfectTextManager::v3_position) << "hit " << hit;
        EXPECT_EQ(Text(expected[hit])->localScale, vt::Vec3::Zero()) << "hit " << hit;
        // One frame per hit leaves the earlier words in mid-animation, so hits 3 and 4 take
        // entries that are still moving and must jump back to scale zero at the new place.
        rig.Step();
    }
    EXPECT_EQ(Text(2)->Position().x, 2.0f);  // not reused
}

TEST_F(PraiseTest, AWordPopsUpSinksAndFadesToItsOwnHueAtAlphaZero) {
    const vt::Color start{1.0f, 0.8f, 0.2f, 1.0f};
    Make(1, start);
    PerfectTextManager::v3_position = {1, 3, 0};
    PerfectTextManager::CreateText();
    vt::TextMesh* t = m->class_texts[0]->txt_perfect;
    EXPECT_EQ(t->color, start);

    // After 15 frames the pop has reached full size and the fade is only about to begin.
    rig.StepFor(0.25);
    EXPECT_FLOAT_EQ(Text(0)->localScale.y, 1.0f);
    EXPECT_FLOAT_EQ(t->color.a, 1.0f);  // the fade waits 0.25 s
    rig.StepFor(0.8);
    EXPECT_EQ(t->color, (vt::Color{1.0f, 0.8f, 0.2f, 0.0f}));
    // The sink may be anything from 2 to 4 units, so a word that starts at y 3 ends between 1 and
    // -1.
    const float sunk = 3 - Text(0)->Position().y;
    EXPECT_GE(sunk, 2.0f);
    EXPECT_LE(sunk, 4.0f);
    EXPECT_FLOAT_EQ(Text(0)->Position().x, 1.0f);
}

TEST_F(PraiseTest, EveryOneOfTheFiveWordsComesUpAndNothingElse) {
    Make(1, vt::Color::White());
    std::set<std::string> seen;
    // With a pool of one, each call overwrites the same text. If the five words are equally
    // likely, 200 draws miss one with a chance of about 5 x 0.8^200, near 2e-19. Comparing whole
    // sets also catches a sixth word.
    for (int i = 0; i < 200; ++i) {
        PerfectTextManager::CreateText();
        seen.insert(m->class_texts[0]->txt_perfect->text);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"GOOD", "NICE", "WELL DONE", "PERFECT!", "COOL!"}));
}

class CoinTest : public ::testing::Test {
protected:
    void Make(int pool) {
        vt::Node* n = rig.w.CreateNode("Coins");
        m = n->AddComponent<CoinManager>();
        for (int i = 0; i < pool; ++i) {
            vt::Node* t = n->CreateChild("Coin_" + std::to_string(i));
            auto* c = t->AddComponent<Coin>();
            c->txt_front = t->AddComponent<vt::TextMesh>();
            m->class_coins.push_back(c);
        }
        rig.Build();
    }
    vt::TextMesh* Text(int i) const { return m->class_coins[size_t(i)]->txt_front; }

    EffectsRig rig;
    CoinManager* m = nullptr;
};

TEST_F(CoinTest, AScoreRisesToAnAbsoluteHeightFlipsAndFadesInAndOut) {
    Make(2);
    CoinManager::v3_position = {2, 10, 0};
    CoinManager::Animate(42);
    vt::Node* n = Text(0)->node();
    EXPECT_EQ(Text(0)->text, "42");
    EXPECT_EQ(n->Position(), (vt::Vec3{2, 10, 0}));
    // The text starts turned half a circle about x and transparent; it reaches 360 degrees while
    // it is fully visible.
    EXPECT_FLOAT_EQ(n->localEulerAngles.x, 180.0f);
    EXPECT_EQ(Text(0)->color, (vt::Color{1, 1, 1, 0}));

    rig.StepFor(0.45);
    EXPECT_EQ(Text(0)->color, vt::Color::White());
    rig.StepFor(0.3);
    EXPECT_FLOAT_EQ(n->localEulerAngles.x, 360.0f);
    EXPECT_EQ(Text(0)->color, vt::Color::White());  // the fade back starts at 0.8 s
    rig.StepFor(0.45);
    EXPECT_EQ(Text(0)->color, (vt::Color{1, 1, 1, 0}));
    // From y 10 to a height in [3, 5], wherever it started.
    EXPECT_GE(n->localPosition.y, 3.0f);
    EXPECT_LE(n->localPosition.y, 5.0f);

    // Score 42 used entry 0, so these two take entry 1 and then wrap to entry 0.
    CoinManager::Animate(1);
    CoinManager::Animate(2);
    EXPECT_EQ(Text(1)->text, "1");
    EXPECT_EQ(Text(0)->text, "2");
}

TEST_F(CoinTest, HideAllNowStopsTheFadesButNotTheRiseOrTheFlip) {
    Make(2);
    CoinManager::v3_position = {0, 10, 0};
    CoinManager::Animate(5);
    CoinManager::Animate(6);
    rig.StepFor(0.3);
    // The hide must interrupt a fade that already shows, or the checks below would prove little.
    ASSERT_GT(Text(0)->color.a, 0.0f);
    const float y = Text(0)->node()->localPosition.y;

    CoinManager::HideAllNow();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Text(i)->color, vt::Color::Clear());
    // At 1.3 s in total, a fade that survived the hide has had time to write the colour again.
    rig.StepFor(1.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Text(i)->color, vt::Color::Clear()) << i;  // neither fade came back
        EXPECT_FLOAT_EQ(Text(i)->node()->localEulerAngles.x, 360.0f);
        EXPECT_LT(Text(i)->node()->localPosition.y, y);
    }
}

}  // namespace
