/*
 * Loads the window's module by name at run time and calls its entry point while the text font is
 * prepared. `start` joins the font thread in its destructor, so each return waits for it.
 */
#include <iostream>
#include <string>

#include "app/Desktop.h"
#include "platform/posix/Module.h"

namespace Vantrel::app {

int RunDesktopModule(const Options& options) {
    DesktopStart start;
#if VANTREL_THREADS
    start.fontLoader = std::thread([&start] { start.scene.TextFont(); });
#else
    start.scene.TextFont();
#endif
    std::string error;
    using Run = int (*)(const Options*, DesktopStart*);
    auto run = reinterpret_cast<Run>(vt::posix::ModuleSymbol("vantrel-window.so", "vantrel_window_run", &error));
    if (!run) {
        std::cerr << "vantrel: no window: " << error << "\n";
        return 1;
    }
    return run(&options, &start);
}

}  // namespace Vantrel::app
