// What the game asks of the outside world, in a browser: links open in a new tab that cannot
// reach back to the game (noopener), sharing goes through the system share sheet where the
// browser has one (navigator.share) and to the clipboard elsewhere, vibration through
// navigator.vibrate where the device has it, never while the page is hidden. Each passes the
// request on to `record` too (the trace's recorder) once it has acted.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Function.h"
#include "platform/services/Services.h"

namespace vt::web {

class UrlOpener final : public IUrlOpener {
public:
    UrlOpener(std::vector<std::string> allowedSchemes, IUrlOpener* record)
        : allowed_(std::move(allowedSchemes)), record_(record) {}
    // Opens web addresses only; anything else is refused with one console warning.
    void Open(std::string_view url) override;

private:
    std::vector<std::string> allowed_;
    IUrlOpener* record_;
};

class ShareSheet final : public IShare {
public:
    explicit ShareSheet(IShare* record) : record_(record) {}
    // `text` percent-encoded, as the game makes it; the player gets it decoded.
    void Share(std::string_view text) override;
    // Called (on the page's thread, between frames) once the clipboard took the text or
    // refused it; the share sheet needs no word from the game.
    static inline vt::Function<void(bool copied)> onCopied;

private:
    IShare* record_;
};

class Vibration final : public IVibration {
public:
    // The pattern of each kind (on, off, on ... in milliseconds; zeros end it).
    using Patterns = std::vector<std::pair<std::string, std::array<int, 3>>>;
    Vibration(Patterns patterns, IVibration* record) : patterns_(std::move(patterns)), record_(record) {}
    void Vibrate(std::string_view kind) override;
    bool FeelsPlay() const override;

private:
    Patterns patterns_;
    IVibration* record_;
};

}  // namespace vt::web
