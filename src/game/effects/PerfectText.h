// One pooled praise word: pops up where a pane broke on a perfect hit, sinks and fades.
#pragma once
#include <array>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class PerfectText : public vt::Component {
public:
    PerfectText();

    // Scene fields.
    vt::TextMesh* txt_perfect = nullptr;
    vt::Color clr_startColor = vt::Color::White();

    // One praise animation at `position` (world), with a word drawn at random.
    void Animate(vt::Vec3 position);

    static constexpr int kWordCount = 5;
    const std::array<std::string, kWordCount>& Words() const { return texts; }

private:
    vt::Color clr_clear{1, 1, 1, 0};
    std::array<std::string, kWordCount> texts;
};

}  // namespace Vantrel
