/*
 * Builds the group tables that BackgroundPart reads both to record homes and to scatter items. The
 * tables point into the part's own lists, so they must not outlive it. Fields left out keep their
 * defaults: anchored placement, no shift and no turn.
 */
#include "game/backgrounds/BackgroundVariants.h"

namespace Vantrel {

// An empty middleAngle switches rotation off; rotating with an empty range would instead set the
// angle to 0 and lose the scene's rotation.
BackgroundPart::GroupList ObjectsPart::Groups() {
    return {
        {.elements = &tr_objects_left, .homes = &v3_objects_left, .y = rules_.leftY},
        {.elements = &tr_objects_middle,
         .homes = &v3_objects_middle,
         .y = rules_.middleY,
         .rotates = !rules_.middleAngle.Empty(),
         .angle = rules_.middleAngle},
        {.elements = &tr_objects_right, .homes = &v3_objects_right, .y = rules_.rightY},
    };
}

// The upper bound is excluded: left shards turn by -25 to -1 degrees, right ones by 0 to 24.
BackgroundPart::GroupList IcesPart::Groups() {
    return {
        {.elements = &tr_ices_left, .homes = &v3_ices_left, .y = {-100, 100}, .rotates = true, .angle = {-25, 0}},
        {.elements = &tr_ices_right, .homes = &v3_ices_right, .y = {-100, 100}, .rotates = true, .angle = {0, 25}},
    };
}

BackgroundPart::GroupList Background_4_Part::Groups() {
    return {
        {.elements = &tr_bridges_background,
         .homes = &v3_bridges_background,
         .anchored = false,
         .x = {-350, 350},
         .y = {-100, 100}},
        {.elements = &tr_bridges_foreground, .homes = &v3_bridges_foreground, .anchored = false, .y = {-25, 25}},
    };
}

BackgroundPart::GroupList Background_9_Part::Groups() {
    return {
        {.elements = &tr_objects_left, .homes = &v3_objects_left, .y = {-10, 10}},
        {.elements = &tr_objects_right, .homes = &v3_objects_right, .y = {-100, 100}},
    };
}

}  // namespace Vantrel
