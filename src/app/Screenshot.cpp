/*
 * Draws a world's current frame into memory and writes it as PNG files at the requested times.
 * Targets are probed by opening them, and the shots are sorted so that one cursor can walk them as
 * the clock advances. A failed shot is reported and remembered without stopping the run, and the
 * closing call folds it into one result with the shots never reached.
 */
#include "app/Screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/GameSession.h"
#include "platform/core/Trace.h"
#include "platform/render/Png.h"

namespace Vantrel::app {

FrameCapture::FrameCapture() = default;
FrameCapture::~FrameCapture() = default;

bool FrameCapture::Capture(vt::World& world, vt::Image& out, std::string* error) {
    const int w = world.screen.width, h = world.screen.height;
    // The bound on each side also caps the buffer at 16384 x 16384, or 268435456 pixels.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        if (error) *error = "cannot draw a " + std::to_string(w) + "x" + std::to_string(h) + " screen";
        return false;
    }
    list_.Clear();
    scene_.Build(world, list_);
    PaintAhead(list_);  // pictures not painted yet, on every core
    frame_.resize(size_t(w) * size_t(h));
    const vt::PixelTarget target{frame_.data(), w, h, w};
    raster_.Clear(target, kClearColor);
    raster_.Draw(list_, target, 1, 0, 0, {0, 0, w, h});
    // Opaque everywhere, whatever was blended into it: the frame has no alpha of its own.
    out = vt::Image(w, h);
    for (size_t i = 0; i < frame_.size(); ++i) {
        // Red sits in bits 16 to 23: 0x00102030 becomes 16, 32, 48.
        const uint32_t p = frame_[i];
        out.pixels[i] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
    return true;
}

bool CheckScreenshotFiles(const std::vector<Options::Shot>& shots, std::string* error) {
    for (const Options::Shot& shot : shots) {
        const char* name = shot.file.c_str();
        struct stat st {};
        int fd = -1;
        bool created = false;
        if (::stat(name, &st) == 0) {
            // No open is tried on a directory, so errno is set by hand for the message below. For
            // other files, O_NONBLOCK makes a pipe without a reader fail instead of hanging.
            if (S_ISDIR(st.st_mode)) errno = EISDIR;
            else fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);  // not truncated
        } else if (errno == ENOENT) {
            // O_EXCL ensures that `created` is true only for a file this call made, so the unlink
            // below cannot remove one that was already there.
            fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            created = fd >= 0;
        }
        if (fd < 0) {
            if (error) *error = "cannot write screenshot '" + shot.file + "': " + std::strerror(errno);
            return false;
        }
        ::close(fd);
        if (created) ::unlink(name);
    }
    return true;
}

Screenshots::Screenshots(std::vector<Options::Shot> shots) : shots_(std::move(shots)) {
    // AfterFrame stops at the first shot not yet due, so it relies on this order; equal times keep
    // the order given.
    std::stable_sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
}

Screenshots::~Screenshots() = default;

void Screenshots::AfterFrame(vt::World& world) {
    const double now = world.clock.realtimeSinceStartup;
    // The margin absorbs rounding in a clock summed from steps: ten steps of 0.1 give
    // 0.9999999999999999, which still takes a shot due at 1.
    if (next_ >= shots_.size() || shots_[next_].t > now + 1e-9) return;
    if (!capture_) capture_ = std::make_unique<FrameCapture>();
    vt::Image picture;
    std::string error;
    bool drawn = capture_->Capture(world, picture, &error);
    // Shots due in the same frame share its picture.
    for (; next_ < shots_.size() && shots_[next_].t <= now + 1e-9; ++next_) {
        const Options::Shot& shot = shots_[next_];
        // When drawing failed, WritePng is skipped and `error` still holds Capture's reason. The
        // cursor moves on either way, so a failed shot is not retried.
        if (drawn && vt::WritePng(picture, shot.file, &error)) {
            vt::Trace(vt::TraceLine("screenshot").Add("at", shot.t).Add("file", shot.file));
            continue;
        }
        std::cerr << "vantrel: screenshot '" << shot.file << "' failed: " << error << "\n";
        failed_ = true;
    }
}

bool Screenshots::Finish(const vt::World& world) {
    for (; next_ < shots_.size(); ++next_) {
        std::cerr << "vantrel: screenshot '" << shots_[next_].file << "' at " << shots_[next_].t
                  << " s not taken: the run ended at " << world.clock.realtimeSinceStartup << " s\n";
        failed_ = true;
    }
    return !failed_;
}

}  // namespace Vantrel::app
