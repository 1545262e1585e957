// The home-screen icons of the browser build: the game's icon (app/Icon.h). Run by node at
// build time (scripts/web.sh); writes icon-192.png, icon-512.png, icon-maskable-512.png into
// the folder given as the only argument and prints the theme colours (top and bottom of the
// menu's backdrop) as "#rrggbb #rrggbb" on standard output. Maskable icons are cut to a circle
// of 80 % by the launcher, so their motif keeps inside that.
#include <cstdio>
#include <string>

#include "app/Icon.h"
#include "platform/render/Png.h"

namespace {

using namespace vt;

std::string HexOf(Color c) {
    Rgba8 p = ToRgba8(c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p.r, p.g, p.b);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Icon {
        const char* name;
        int size;
        float safe;
        bool round;
    } icons[] = {{"icon-192.png", 192, Vantrel::app::kIconMargin, true}, {"icon-512.png", 512, Vantrel::app::kIconMargin, true},
                 {"icon-maskable-512.png", 512, 0.16f, false}};
    for (const Icon& icon : icons) {
        std::string error;
        if (!WritePng(Vantrel::app::PaintIcon(icon.size, icon.safe, icon.round), dir + "/" + icon.name, &error)) {
            std::fprintf(stderr, "vantrel_icons: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%s %s\n", HexOf(Vantrel::app::IconThemeTop()).c_str(), HexOf(Vantrel::app::IconThemeBottom()).c_str());
    return 0;
}
