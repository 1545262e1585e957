// The game the benchmarks play: headless, the perfect bot from the start, on a full-size
// 1080x1920 screen, on a fixed date, so that every run plays the same frames.
#pragma once
#include "app/Options.h"
#include "platform/core/DateTime.h"

namespace bench {

inline Vantrel::app::Options PlayOptions() {
    Vantrel::app::Options o;
    o.headless = true;
    o.autoplay = Vantrel::app::AutoplayMode::Perfect;
    o.autostart = true;
    o.screenW = 1080;
    o.screenH = 1920;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    return o;
}

}  // namespace bench
