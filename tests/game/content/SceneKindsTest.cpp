// The engine's own type identity against the compiler's, over every component of the built
// game: the browser build answers GetComponent, the UI's lookups and the clone pools' shape
// checks from it alone, so a kind declared with the wrong base, or a missing one, would change
// what the game does there and nowhere else.
#include <gtest/gtest.h>

#include <map>
#include <typeindex>
#include <vector>

#include "app/GameSession.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LaneBeams.h"
#include "game/lanes/LaneGears.h"
#include "game/player/Ball.h"
#include "game/screens/ButtonFeedback.h"
#include "game/screens/ExpandingPanel.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/PerfectCounter.h"
#include "game/services/LocalLeaderboard.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/time/Animation.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {
namespace {

// Asks one component for one kind in both ways. It is called for kinds the component is not, too,
// where both answers must be null.
template <class T>
void ExpectSameAnswer(vt::Component* c, const char* kind) {
    // Comparing addresses checks more than yes or no: with several bases, a cast that finds the
    // right kind but the wrong part of the object fails as well.
    EXPECT_EQ(static_cast<void*>(vt::As<T>(c)), static_cast<void*>(dynamic_cast<T*>(c)))
        << "a " << typeid(*c).name() << " asked as " << kind;
}

TEST(SceneKinds, EveryComponentAnswersItsKindsAsRttiDoes) {
    app::Options o;
    o.headless = true;
    app::GameSession session(o, vt::Prefs());
    session.Build();
    // The list is taken after a few steps, so components that these add are covered too.
    for (int i = 0; i < 10; ++i) session.Step();
    std::vector<vt::Component*> all;
    session.world.Root().AllComponentsInSubtree(all);
    // The UI hangs from a root of its own, which the walk above does not reach.
    session.world.UiRoot().AllComponentsInSubtree(all);
    ASSERT_GT(all.size(), 100u) << "the scene was not built";

    // Two maps, one for each direction, hold the pairing of C++ type and engine id to one to one.
    std::map<std::type_index, vt::TypeId> exactOf;
    std::map<vt::TypeId, std::type_index> typeOf;
    for (vt::Component* c : all) {
        const std::type_index t(typeid(*c));
        ASSERT_NE(c->ExactType(), nullptr) << t.name() << " was made without its type";
        // emplace leaves an existing entry alone and returns it, so the first component of a type
        // sets the id and later ones are compared with it.
        EXPECT_EQ(exactOf.emplace(t, c->ExactType()).first->second, c->ExactType()) << t.name();
        // The other direction catches two classes that share one id, as happens when a derived
        // class is made under its base's.
        EXPECT_EQ(typeOf.emplace(c->ExactType(), t).first->second, t) << t.name();

// The macro passes the type's name as text as well, so a failure says which kind was asked for.
#define VT_SAME(T) ExpectSameAnswer<T>(c, #T)
        VT_SAME(vt::Object);
        VT_SAME(vt::Component);
        VT_SAME(vt::Collider2D);
        VT_SAME(vt::SpriteRenderer);
        VT_SAME(vt::SortingGroup);
        VT_SAME(vt::ParticleSystem);
        VT_SAME(vt::Animator);
        VT_SAME(vt::StateBehaviour);
        VT_SAME(vt::ui::Canvas);
        VT_SAME(vt::ui::RectElement);
        VT_SAME(vt::ui::Graphic);
        VT_SAME(vt::ui::Image);
        VT_SAME(vt::ui::Text);
        VT_SAME(vt::ui::GroupAlpha);
        VT_SAME(vt::ui::PointerReceiver);
        VT_SAME(vt::ui::PointerHandler);
        VT_SAME(vt::ui::Selectable);
        VT_SAME(vt::ui::Button);
        VT_SAME(vt::ui::Toggle);
        VT_SAME(Lane);
        VT_SAME(LaneGears);
        VT_SAME(LaneBeams);
        VT_SAME(Shadow);
        VT_SAME(ScoreManager);
        VT_SAME(LocalLeaderboard);
        VT_SAME(OnButtonClickScale);
        VT_SAME(OnButtonClickSound);
        VT_SAME(ExpandingPanel);
        VT_SAME(SettingButtons);
        VT_SAME(SocialButtons);
        VT_SAME(GameOverMenu);
        VT_SAME(PerfectCounter);
#undef VT_SAME
    }
}

}  // namespace
}  // namespace Vantrel
