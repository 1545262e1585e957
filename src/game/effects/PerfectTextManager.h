// The praise words: a small pool of texts used in turn, one per perfect hit.
#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class PerfectText;

class PerfectTextManager : public vt::Component {
public:
    PerfectTextManager() { instance = this; }
    ~PerfectTextManager() override { if (instance == this) instance = nullptr; }
    static inline PerfectTextManager* instance = nullptr;
    // Where the next praise word appears (world); the caller sets it first.
    static inline vt::Vec3 v3_position;

    // Scene fields.
    std::vector<PerfectText*> class_texts;

    // Animates the next text of the pool at v3_position.
    static void CreateText();

    int NextIndex() const { return counter; }
    static void ResetStatics() { instance = nullptr; v3_position = {}; }

private:
    PerfectText* _CreateText();  // the text it animated
    int counter = 0;
};

}  // namespace Vantrel
