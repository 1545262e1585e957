#include "game/effects/PerfectTextManager.h"

#include "game/effects/PerfectText.h"
#include "platform/core/Trace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kPerfectTextManagerStatics{&PerfectTextManager::ResetStatics, "PerfectTextManager"};

void PerfectTextManager::CreateText() {
    PerfectText* text = instance ? instance->_CreateText() : nullptr;
    if (!vt::Tracing()) return;
    vt::TraceLine line("PerfectTextManager.CreateText");
    if (text) line.Add("text", text->txt_perfect->text);
    vt::Trace(line);
}

PerfectText* PerfectTextManager::_CreateText() {
    if (class_texts.empty()) return nullptr;
    PerfectText* text = class_texts[size_t(counter)];
    if (++counter >= int(class_texts.size())) counter = 0;
    text->Animate(v3_position);
    return text;
}

}  // namespace Vantrel
