// The desktop's application icons: the game's icon (app/Icon.h) at the sizes an applications
// menu, a task switcher and a software centre ask for. Run at build time; writes
// OUTPUT_FOLDER/hicolor/<N>x<N>/apps/<NAME>.png, the layout of the icon theme they are
// installed into.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Icon.h"
#include "platform/render/Png.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vantrel_desktop_icons OUTPUT_FOLDER ICON_NAME\n");
        return 2;
    }
    for (int size : {48, 128, 256, 512}) {
        const std::string px = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / "hicolor" / (px + "x" + px) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        if (ec || !vt::WritePng(Vantrel::app::PaintIcon(size, Vantrel::app::kIconMargin, true), (dir / (std::string(argv[2]) + ".png")).string(), &error)) {
            std::fprintf(stderr, "vantrel_desktop_icons: %s\n", ec ? ec.message().c_str() : error.c_str());
            return 1;
        }
    }
    return 0;
}
