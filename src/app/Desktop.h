// The desktop game: a portrait window showing the real scene, run on real time with vsync,
// steered by mouse or touch, quit by closing the window.
#pragma once
#include <thread>

#include "app/Options.h"
#include "platform/render/SceneRenderer.h"

namespace Vantrel::app {

// What the executable starts before the window's module is loaded: the text font (the first
// screen's draw list needs it), loaded on a worker while the module and its libraries load.
struct DesktopStart {
    vt::SceneRenderer scene;
    std::thread fontLoader;  // not started without threads: the font is loaded first
    ~DesktopStart() {
        if (fontLoader.joinable()) fontLoader.join();
    }
};

// Returns the process exit status: 0 after the window was closed, 1 when no window could
// be opened. It lives in the window's module (vantrel-window.so, with SDL and the libraries
// SDL brings), which a headless run never loads.
int RunDesktop(const Options& options, DesktopStart& start);

// RunDesktop, called through the window's module, opened now: what the executable runs.
// 1 with a one-line error when the module is missing or does not load.
int RunDesktopModule(const Options& options);

}  // namespace Vantrel::app
