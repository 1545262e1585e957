// Statics that belong to the scene that runs now: a single instance's pointer, a count a new
// game starts from, an event's listeners. Each class that keeps some joins this list where it
// is defined (a `Joined` object beside its other definitions), with the routine that sets them
// back; building or destroying a scene runs every one, so the next scene starts from none of
// the last one's, and a class cannot be left out of a list kept somewhere else.
#pragma once
#include <string_view>
#include <vector>

namespace vt {

class SceneStatics {
public:
    using Reset = void (*)();
    // Joins at static initialisation; `name` names the class for tests and diagnostics.
    struct Joined {
        Joined(Reset reset, const char* name);
    };
    // Runs every joined reset, in the order they joined.
    static void ResetAll();
    // The classes that joined, in that order.
    static std::vector<std::string_view> Names();
};

}  // namespace vt
