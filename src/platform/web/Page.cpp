#include "platform/web/Page.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt::web {

namespace {

const char* gCanvas = "#game";
vt::web::Page* gPage = nullptr;

EM_JS(int, vt_web_coarse_pointer, (), {
    return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0;
});

// The page's style sheet shows a cover while its class is on the document element.
EM_JS(void, vt_web_cover, (const char* name, int on), {
    document.documentElement.classList.toggle(UTF8ToString(name), !!on);
});

// Claims the game for this tab: every load writes a claim of its own under `key`, and a claim
// written by another tab of the site (the storage event fires in the others only) means that
// tab plays now. The cover's button ("#playHere") takes the game back by loading this tab
// afresh, which reads the progress as the other tab left it and claims again.
EM_JS(void, vt_web_claim_tab, (const char* key), {
    var k = UTF8ToString(key);
    var me = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    try { window.localStorage.setItem(k, me); } catch (e) { return; }
    window.addEventListener('storage', function(e) {
        if (e.key === k && e.newValue !== null && e.newValue !== me) _vt_web_page_elsewhere();
    });
    var button = document.getElementById('playHere');
    if (button) button.addEventListener('click', function() { window.location.reload(); });
});

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    // Only the first finger steers; the others are ignored until it lifts.
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (page->touchId != -1) continue;
            page->touchId = t.identifier;
            page->Pointer(PageEvent::Type::PointerDown, t.targetX, t.targetY);
        } else if (t.identifier == page->touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                page->Pointer(PageEvent::Type::PointerMove, t.targetX, t.targetY);
            } else {
                page->Pointer(PageEvent::Type::PointerUp, t.targetX, t.targetY);
                page->touchId = -1;
            }
        }
    }
    // Handled: no scrolling, zooming, long-press menu or emulated mouse events.
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    // Move and up events are window-wide, so a drag that leaves the canvas keeps steering.
    // The canvas covers the whole viewport from its top-left corner (the page's style sheet),
    // so window coordinates are canvas coordinates.
    double x = e->targetX, y = e->targetY;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (page->touchId == -1) page->Pointer(PageEvent::Type::PointerDown, x, y);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (page->PointerIsDown() && page->touchId == -1) page->Pointer(PageEvent::Type::PointerMove, x, y);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (page->PointerIsDown() && page->touchId == -1) page->Pointer(PageEvent::Type::PointerUp, x, y);
            return EM_FALSE;
    }
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* page = static_cast<Page*>(user);
    page->Focus(!e->hidden, !e->hidden);
    if (e->hidden && page->onHidden) page->onHidden();
    return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
    auto* page = static_cast<Page*>(user);
    page->Focus(!page->Hidden(), type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_page_elsewhere() {
    if (gPage) gPage->YieldToAnotherTab();
}

bool Page::Open(const char* canvasSelector, std::string* error) {
    gCanvas = canvasSelector;
    gPage = this;
    // The page (web/index.html) may have opened this context already, with these same
    // attributes, while the program was loading; the browser then hands that one back.
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;  // the page behind never shows through
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the art is painted anti-aliased already
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.majorVersion = 1;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
    // Only the one extension asked for below: turning on every extension the browser offers
    // is some thirty calls of several milliseconds each on a slow phone, for nothing we use.
    attrs.enableExtensionsByDefault = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(gCanvas, &attrs);
    if (ctx <= 0) {
        if (error) *error = "this browser offers no WebGL";
        return false;
    }
    emscripten_webgl_make_context_current(ctx);
    // 32-bit indices: one frame's draw list can exceed 65535 vertices.
    if (!emscripten_webgl_enable_extension(ctx, "OES_element_index_uint")) {
        if (error) *error = "this browser's WebGL lacks 32-bit indices (OES_element_index_uint)";
        return false;
    }
    return true;
}

void Page::Listen(const char* tabKey) {
    EmscriptenVisibilityChangeEvent vis;
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = vis.hidden;
    Resize();

    emscripten_set_touchstart_callback(gCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(gCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(gCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(gCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(gCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
    vt_web_claim_tab(tabKey);
}

void Page::Resize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(gCanvas, &w, &h);
    const double ratio = emscripten_get_device_pixel_ratio();
    if (w == cssW_ && h == cssH_ && ratio == ratio_ && canvasW_ > 0) return;
    cssW_ = w;
    cssH_ = h;
    ratio_ = ratio > 0 ? ratio : 1;
    canvasW_ = std::max(1, int(std::lround(w * ratio_)));
    canvasH_ = std::max(1, int(std::lround(h * ratio_)));
    emscripten_set_canvas_element_size(gCanvas, canvasW_, canvasH_);

    const bool sideways = w > h && h < kPhoneShortSide && vt_web_coarse_pointer();
    if (!sideways) FitVirtual(canvasW_, canvasH_);
    else if (virtualW_ == 0) FitVirtual(canvasH_, canvasW_);  // opened sideways: as it will be upright
    // Sideways, the game keeps the shape it had (or will have) upright, under the cover.
    box_ = Letterbox::Fit(virtualW_, virtualH_, canvasW_, canvasH_);
    if (sideways != sideways_) {
        sideways_ = sideways;
        vt_web_cover("sideways", sideways);
        UpdateFocus();
    }
}

void Page::FitVirtual(int portraitW, int portraitH) {
    virtualH_ = portraitH;
    virtualW_ = std::min(portraitW, int(std::lround(float(portraitH) * kMaxAspect)));
}

void Page::YieldToAnotherTab() {
    if (elsewhere_) return;
    elsewhere_ = true;
    vt_web_cover("elsewhere", true);
    UpdateFocus();
}

void Page::Pointer(PageEvent::Type type, double cssX, double cssY) {
    // CSS pixels of the canvas -> canvas pixels -> the virtual screen.
    const double kx = cssW_ > 0 ? canvasW_ / cssW_ : ratio_, ky = cssH_ > 0 ? canvasH_ / cssH_ : ratio_;
    const Vec2 p = box_.CanvasToVirtual({float(cssX * kx), float(cssY * ky)});
    if (type == PageEvent::Type::PointerDown) {
        if (pointerDown_) return;
        pointerDown_ = true;
    } else if (!pointerDown_) {
        return;
    }
    if (type == PageEvent::Type::PointerUp) pointerDown_ = false;
    lastPointer_ = p;
    events_.push_back({type, p});
}

void Page::Focus(bool visible, bool focused) {
    hidden_ = !visible;
    focused_ = focused;
    UpdateFocus();
}

void Page::UpdateFocus() {
    const bool has = !hidden_ && focused_ && !Covered();
    if (has == haveFocus_) return;
    haveFocus_ = has;
    if (!has && pointerDown_) {
        // A press the page will never see end (the finger left with the page) ends here.
        pointerDown_ = false;
        touchId = -1;
        events_.push_back({PageEvent::Type::PointerUp, lastPointer_});
    }
    events_.push_back({has ? PageEvent::Type::FocusGained : PageEvent::Type::FocusLost, {}});
}

void Page::TakeEvents(std::vector<PageEvent>& out) {
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
}

}  // namespace vt::web
