/*
 * Turns the game's requests for links, sharing and vibration into browser calls. The script
 * functions touch the browser; the classes below decide what reaches them, then tell the recorder
 * if there is one. Only a clipboard result comes back, through vt_web_share_copied.
 */
#include "platform/web/Links.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/core/Url.h"
#include "platform/core/Url.h"

namespace {

EM_JS(void, vt_web_open, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

EM_JS(void, vt_web_warn_link, (const char* text), { console.warn(UTF8ToString(text)); });

// The share sheet where there is one; else the clipboard, whose answer comes back later.
EM_JS(void, vt_web_share, (const char* text), {
    var t = UTF8ToString(text);
    var data = {text: t};
    if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        // The promise also rejects when the player closes the sheet, which is no error to report.
        navigator.share(data).catch(function() {});
        return;
    }
    var done = function(ok) { _vt_web_share_copied(ok ? 1 : 0); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(t).then(function() { done(true); }, function() { done(false); });
    } else {
        done(false);
    }
});

// {30, 0, 0} is one pulse of 30 ms; {20, 40, 20} goes out as a pattern.
EM_JS(void, vt_web_vibrate, (int a, int b, int c), {
    if (!navigator.vibrate || document.hidden) return;
    navigator.vibrate(b > 0 ? [a, b, c] : a);
});

EM_JS(int, vt_web_can_vibrate, (), { return navigator.vibrate ? 1 : 0; });

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_share_copied(int copied) {
    if (vt::web::ShareSheet::onCopied) vt::web::ShareSheet::onCopied(copied != 0);
}

namespace vt::web {

void UrlOpener::Open(std::string_view url) {
    const std::string scheme = UrlScheme(url);
    // Control characters are refused even under an allowed scheme. The cast keeps UTF-8 bytes,
    // negative in a signed char, from counting as below 0x20.
    const bool ok = std::find(allowed_.begin(), allowed_.end(), scheme) != allowed_.end() &&
                    std::none_of(url.begin(), url.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
    if (ok) {
        vt_web_open(std::string(url).c_str());
    } else {
        vt_web_warn_link(("vantrel: not opening '" + std::string(url.substr(0, 80)) + "': not a web address").c_str());
    }
    // Refused links are recorded too.
    if (record_) record_->Open(url);
}

void ShareSheet::Share(std::string_view text) {
    // The player gets decoded text, the recorder the text as given.
    vt_web_share(PercentDecode(text).c_str());
    if (record_) record_->Share(text);
}

bool Vibration::FeelsPlay() const { return vt_web_can_vibrate() != 0; }

void Vibration::Vibrate(std::string_view kind) {
    // An unknown kind vibrates nothing but is still recorded.
    for (const auto& [name, p] : patterns_)
        if (name == kind) vt_web_vibrate(p[0], p[1], p[2]);
    if (record_) record_->Vibrate(kind);
}

}  // namespace vt::web
