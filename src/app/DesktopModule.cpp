#include <iostream>
#include <string>

#include "app/Desktop.h"
#include "platform/posix/Module.h"

namespace Vantrel::app {

int RunDesktopModule(const Options& options) {
    std::string error;
    using Run = int (*)(const Options*);
    auto run = reinterpret_cast<Run>(vt::posix::ModuleSymbol("vantrel-window.so", "vantrel_window_run", &error));
    if (!run) {
        std::cerr << "vantrel: no window: " << error << "\n";
        return 1;
    }
    return run(&options);
}

}  // namespace Vantrel::app
