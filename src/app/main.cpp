// Vantrel: the desktop game, or with --headless the runner that plays the scene without a
// display and prints a trace.
#include <iostream>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Headless.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = Vantrel::app::ParseOptions(args, &error);
    if (!options) {
        std::cerr << "vantrel: " << error << "\n";
        return 2;
    }
    if (options->help) {
        std::cout << Vantrel::app::Usage();
        return 0;
    }
    options->seed = Vantrel::app::SeedToPlay(*options);
    if (options->headless) return Vantrel::app::RunHeadless(*options);
    return Vantrel::app::RunDesktopModule(*options);
}
