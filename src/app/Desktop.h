// The desktop game: a portrait window showing the real scene, run on real time with vsync,
// steered by mouse or touch, quit by closing the window.
#pragma once
#include "app/Options.h"

namespace Vantrel::app {

// Returns the process exit status: 0 after the window was closed, 1 when no window could
// be opened. It lives in the window's module (vantrel-window.so, with SDL and the libraries
// SDL brings), which a headless run never loads.
int RunDesktop(const Options& options);

// RunDesktop, called through the window's module, opened now: what the executable runs.
// 1 with a one-line error when the module is missing or does not load.
int RunDesktopModule(const Options& options);

}  // namespace Vantrel::app
