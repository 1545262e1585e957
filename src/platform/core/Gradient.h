// A colour gradient over [0, 1] with colour keys, as used by trails and backdrops.
#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace vt {

struct Gradient {
    struct Key {
        float t;
        Color color;
    };
    std::vector<Key> keys;  // ascending t

    Color Evaluate(float t) const {
        if (keys.empty()) return Color::White();
        if (t <= keys.front().t) return keys.front().color;
        for (size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].t) {
                float span = keys[i].t - keys[i - 1].t;
                return Color::Lerp(keys[i - 1].color, keys[i].color, span > 0 ? (t - keys[i - 1].t) / span : 1);
            }
        return keys.back().color;
    }
    Color First() const { return keys.empty() ? Color::White() : keys.front().color; }
};

}  // namespace vt
