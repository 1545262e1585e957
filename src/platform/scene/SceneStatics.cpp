#include "platform/scene/SceneStatics.h"

namespace vt {

namespace {

struct Member {
    SceneStatics::Reset reset;
    const char* name;
};

// Made on first use: classes join during static initialisation, in whatever order their
// files are initialised.
std::vector<Member>& Members() {
    static std::vector<Member> members;
    return members;
}

}  // namespace

SceneStatics::Joined::Joined(Reset reset, const char* name) { Members().push_back({reset, name}); }

void SceneStatics::ResetAll() {
    for (const Member& m : Members()) m.reset();
}

std::vector<std::string_view> SceneStatics::Names() {
    std::vector<std::string_view> names;
    for (const Member& m : Members()) names.push_back(m.name);
    return names;
}

}  // namespace vt
