// The window module's entry point (see RunDesktopModule).
#include "app/Desktop.h"

extern "C" int vantrel_window_run(const Vantrel::app::Options* options, Vantrel::app::DesktopStart* start) {
    return Vantrel::app::RunDesktop(*options, *start);
}
