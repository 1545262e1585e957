// Installing the game as a desktop expects it: `cmake --install` into a fresh prefix, then the
// applications-menu entry and the software-centre description checked by the desktop's own
// validators, and the icons checked against the game's painter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/Icon.h"
#include "e2e/Runner.h"
#include "platform/render/Png.h"

namespace Vantrel {
namespace {

namespace fs = e2e::fs;

struct Shell {
    int status;
    std::string output;
};

// Runs a shell command, its standard output and error kept together.
Shell Sh(const std::string& command, const fs::path& dir) {
    const fs::path out = dir / "command-output.txt";
    const int raw = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, e2e::ReadFile(out)};
}

// The value of `key` in the desktop entry's main group; empty when it has none.
std::string EntryValue(const std::string& entry, const std::string& key) {
    const size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}

TEST(Install, PutsTheGameWhereADesktopFindsItAndTheDesktopsValidatorsAcceptIt) {
    e2e::Sandbox box("install");
    const fs::path prefix = box.dir / "prefix";
    const Shell install = Sh("'" VANTREL_CMAKE "' --install '" VANTREL_BUILD_DIR "' --prefix '" + prefix.string() + "'", box.dir);
    ASSERT_EQ(install.status, 0) << install.output;

    const std::string id = VANTREL_APP_ID;
    const fs::path entryFile = prefix / "share/applications" / (id + ".desktop");
    const fs::path metainfo = prefix / "share/metainfo" / (id + ".metainfo.xml");
    ASSERT_TRUE(fs::exists(entryFile)) << install.output;
    ASSERT_TRUE(fs::exists(metainfo)) << install.output;

    // Both validators pass without a single remark (they come with `scripts/install-deps.sh test`).
    const Shell entryCheck = Sh("desktop-file-validate '" + entryFile.string() + "'", box.dir);
    EXPECT_EQ(entryCheck.status, 0) << entryCheck.output;
    EXPECT_EQ(entryCheck.output, "");
    const Shell infoCheck = Sh("appstreamcli validate --no-net --pedantic '" + metainfo.string() + "'", box.dir);
    EXPECT_EQ(infoCheck.status, 0) << infoCheck.output;

    // What the entry starts and shows is what was installed.
    const std::string entry = e2e::ReadFile(entryFile);
    const fs::path binary = prefix / "bin" / EntryValue(entry, "Exec");
    struct stat st {};
    ASSERT_EQ(::stat(binary.c_str(), &st), 0) << binary;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << binary;
    EXPECT_EQ(EntryValue(entry, "Icon"), id);

    // The installed game finds its modules where they were installed: it opens a window (on
    // SDL's display-less driver) and the world board's client (nothing answers on port 9).
    const std::string prefs = (box.dir / "prefs.json").string();
    for (const std::string& run : {"SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VANTREL_EXIT_AFTER_FRAMES=1 '" +
                                       binary.string() + "' --prefs '" + prefs + "'",
                                   "'" + binary.string() + "' --headless --prefs '" + prefs +
                                       "' --duration 0.1 --scores http://127.0.0.1:9 --trace /dev/null"}) {
        const Shell played = Sh("timeout -k 5 60 env " + run, box.dir);
        EXPECT_EQ(played.status, 0) << run << "\n" << played.output;
        EXPECT_EQ(played.output.find("module"), std::string::npos) << played.output;
    }

    // The icon at each size the menus ask for, pixel for pixel the game's own painting.
    for (int size : {48, 128, 256, 512}) {
        SCOPED_TRACE(::testing::Message() << size << " px");
        const std::string px = std::to_string(size);
        const fs::path file = prefix / "share/icons/hicolor" / (px + "x" + px) / "apps" / (id + ".png");
        vt::Image icon;
        std::string error;
        ASSERT_TRUE(vt::ReadPng(file.string(), icon, &error)) << error;
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_TRUE(icon.pixels == app::PaintIcon(size, app::kIconMargin, true).pixels);
    }
}

}  // namespace
}  // namespace Vantrel
