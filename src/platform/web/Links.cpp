#include "platform/web/Links.h"

#include <emscripten.h>

#include <string>

namespace {

EM_JS(void, vt_web_open, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

EM_JS(void, vt_web_share, (const char* text, const char* url), {
    var t = UTF8ToString(text), u = UTF8ToString(url);
    var data = u ? {text: t, url: u} : {text: t};
    if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        navigator.share(data).catch(function() {});
    } else if (navigator.clipboard) {
        navigator.clipboard.writeText(u ? t + ' ' + u : t).catch(function() {});
    }
});

EM_JS(void, vt_web_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});

}  // namespace

namespace vt::web {

void OpenLink(std::string_view url) { vt_web_open(std::string(url).c_str()); }
void Share(std::string_view text, std::string_view url) { vt_web_share(std::string(text).c_str(), std::string(url).c_str()); }
void Vibrate(int milliseconds) { vt_web_vibrate(milliseconds); }

}  // namespace vt::web
