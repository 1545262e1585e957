/*
 * The methods here only write trace lines, and only while tracing is on: each gives its arguments,
 * the background's colour index or both, and changes no state.
 */
#include "backgrounds/Backgrounds.h"

#include "platform/Trace.h"

namespace Vantrel {

void BackgroundManager::ChangeColors(int colorIndex) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("BackgroundManager.ChangeColors").Add("colorIndex", colorIndex));
}

void Background::Generate() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Generate").Add("colorIndex", colorIndex));
}

void Background::Show() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Show").Add("colorIndex", colorIndex));
}

void Background::Hide() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Hide").Add("colorIndex", colorIndex));
}

void Background::Move(float moveTime, float step, float delay) {
    // Leaving early means no line is built when tracing is off; the floats are widened to double
    // for the trace.
    if (!vt::Tracing()) return;
    vt::Trace(vt::TraceLine("Background.Move")
                  .Add("colorIndex", colorIndex)
                  .Add("moveTime", double(moveTime))
                  .Add("step", double(step))
                  .Add("delay", double(delay)));
}

}  // namespace Vantrel
