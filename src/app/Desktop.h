// The desktop game: a portrait window showing the real scene, run on real time with vsync,
// steered by mouse or touch, quit by closing the window.
#pragma once
#include "app/Options.h"

namespace Vantrel::app {

// Returns the process exit status: 0 after the window was closed, 1 when no window could
// be opened.
int RunDesktop(const Options& options);

}  // namespace Vantrel::app
