// A scenery part of a background: groups of items (objects, ice shards, bridges), each with
// the home places its items had in the scene. Every Generate() shuffles the home places of
// each group and puts each item on one of them, shifted and turned by a random amount, so a
// palette never looks exactly the same twice.
#pragma once
#include <array>
#include <initializer_list>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class BackgroundPart : public vt::Component {
public:
    void Generate();

    // Whole numbers in [min, max); an empty range draws nothing and gives 0.
    struct Range {
        int min = 0, max = 0;
        bool Empty() const { return max <= min; }
    };
    // One group of items and its jitter.
    struct Group {
        std::vector<vt::Node*>* elements = nullptr;
        std::vector<vt::Vec3>* homes = nullptr;
        bool anchored = true;  // rectangle elements; otherwise plain elements placed by local position
        Range x{}, y{};        // offset per element
        bool rotates = false;
        Range angle{};  // degrees about z
    };

    // A part's groups, at most three: returned by value without touching the heap, since the
    // scenery is regenerated at every palette change.
    struct GroupList {
        std::array<Group, 3> items{};
        size_t count = 0;
        GroupList(std::initializer_list<Group> groups) {
            for (const Group& g : groups)
                if (count < items.size()) items[count++] = g;
        }
        Group* begin() { return items.data(); }
        Group* end() { return items.data() + count; }
    };

    // A uniform random permutation, kept: the next shuffle starts from it.
    static void Shuffle(std::vector<vt::Vec3>& list);

protected:
    // Records the home places.
    void Awake() override;
    // The groups in processing order.
    virtual GroupList Groups() = 0;
};

}  // namespace Vantrel
