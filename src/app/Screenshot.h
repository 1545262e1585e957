// Pictures of the running game without a display: the frame's draw list rendered into memory
// by the rasteriser SDL's software renderer draws with (no SDL itself: a headless run loads
// no window library), exactly the list the window presents, and the headless runner's
// --screenshot T:FILE shots taken from it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/render/DrawList.h"
#include "platform/render/FrameRasteriser.h"
#include "platform/render/Image.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/World.h"

namespace Vantrel::app {

// What shows where nothing is drawn (the backdrop draws over it once it exists).
inline constexpr vt::Rgba8 kClearColor{16, 18, 28, 255};

// Renders the world's current frame into memory at the world's screen size.
class FrameCapture {
public:
    FrameCapture();
    ~FrameCapture();

    // False with a one-line reason for a screen size it cannot draw.
    bool Capture(vt::World& world, vt::Image& out, std::string* error = nullptr);

    vt::SceneRenderer& Scene() { return scene_; }
    const vt::DrawList& LastList() const { return list_; }

private:
    vt::SceneRenderer scene_;
    vt::DrawList list_;
    vt::FrameRasteriser raster_;
    std::vector<uint32_t> frame_;  // 0x00RRGGBB, the world's screen size
};

// Whether every shot's file can be written, found before the game starts (a shot is taken
// minutes in, after the preferences were written): false with a one-line reason naming the
// first that cannot. Writes nothing that stays: a file it had to create to find out goes again.
bool CheckScreenshotFiles(const std::vector<Options::Shot>& shots, std::string* error);

// The --screenshot shots of one headless run, taken in time order.
class Screenshots {
public:
    explicit Screenshots(std::vector<Options::Shot> shots);
    ~Screenshots();

    // After every frame: writes each shot whose time has come (the first frame that ends at
    // or after T) and traces {"ev":"screenshot","at":T,"file":...}.
    void AfterFrame(vt::World& world);
    // At the end of the run: names every shot the run ended before. False when any shot was
    // missed or could not be written (each already reported on standard error).
    bool Finish(const vt::World& world);

private:
    std::vector<Options::Shot> shots_;
    size_t next_ = 0;
    bool failed_ = false;
    std::unique_ptr<FrameCapture> capture_;
};

}  // namespace Vantrel::app
