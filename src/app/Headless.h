// The headless runner: plays the real scene on the fixed-step clock with no display and
// writes a JSON-lines trace. It is the end-to-end harness and the benchmark driver.
#pragma once
#include "app/Options.h"

namespace Vantrel::app {

// Returns the process exit status: 0 after a run, 2 for a bad script or output file.
int RunHeadless(const Options& options);

}  // namespace Vantrel::app
