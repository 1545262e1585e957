/*
 * Opens and closes the panel by starting tweens and returning at once, so the motion outlives the
 * call. Opening and closing may interrupt each other, so both kill the running tweens of what they
 * move before starting new ones. The content stays active through the closing fade and is
 * deactivated by that fade's completion.
 */
#include "game/screens/ExpandingPanel.h"

#include "platform/time/Tween.h"
#include "game/screens/ScreenTrace.h"

namespace Vantrel {

namespace {
constexpr float kFadeOpen = 0.8f;
constexpr float kItemTime = 0.3f;
constexpr float kClosedY = -730;
}  // namespace

void ExpandingPanel::Awake() {
    if (btn_open) btn_open->onClick.Subscribe(this, [this] { OnOpenButton(); });
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { OnCloseButton(); });
    if (btn_fade) btn_fade->onClick.Subscribe(this, [this] { OnCloseButton(); });
}

void ExpandingPanel::Start() {
    if (obj_content) obj_content->SetActive(false);
    if (btn_close) btn_close->node()->SetActive(false);
}

void ExpandingPanel::Appear() {
    if (!open_) TraceScreen(PanelName(), true);
    open_ = true;
    if (tr_btn_open) tr_btn_open->SetAsLastSibling();
    if (obj_content) {
        obj_content->SetAsLastSibling();
        obj_content->SetActive(true);
    }
    if (btn_close) btn_close->node()->SetActive(true);
    if (img_fade) {
        // A closing fade still running would end in DisappearComplete and hide the content just
        // opened, so it is dropped first.
        vt::Tweens::Kill(img_fade);
        vt::Tweens::Fade(img_fade, kFadeOpen, 0.5f);
    }
    // Items restart from itemStart, fully transparent, even when an earlier motion was cut short
    // midway.
    for (Item& it : items) {
        if (it.tr) {
            vt::Tweens::Kill(it.tr);
            it.tr->localPosition = itemStart;
        }
        if (it.cgroup) {
            vt::Tweens::Kill(it.cgroup);
            it.cgroup->alpha = 0;
        }
    }
    for (Item& it : items) {
        // The delay staggers the fan: an item with delay 0.1 is in place 0.4 s after the call.
        if (it.cgroup) vt::Tweens::Alpha(it.cgroup, 1, kItemTime).SetEase(vt::Ease::InOutQuint).SetDelay(it.delay);
        if (it.tr) vt::Tweens::LocalMoveY(it.tr, it.targetY, kItemTime).SetEase(vt::Ease::InOutQuint).SetDelay(it.delay);
    }
}

void ExpandingPanel::Disappear() {
    if (open_) TraceScreen(PanelName(), false);
    open_ = false;
    if (tr_btn_open) tr_btn_open->SetAsLastSibling();
    if (obj_content) obj_content->SetAsFirstSibling();
    if (btn_close) btn_close->node()->SetActive(false);
    if (img_fade) {
        vt::Tweens::Kill(img_fade);
        // The fade takes as long as the items' folding, 0.3 s, so the content is not hidden before
        // they are down.
        vt::Tweens::Fade(img_fade, 0, 0.3f).OnComplete([this] { DisappearComplete(); });
    }
    for (Item& it : items) {
        if (it.tr) {
            vt::Tweens::Kill(it.tr);
            vt::Tweens::LocalMoveY(it.tr, kClosedY, kItemTime).SetEase(vt::Ease::OutQuint);
        }
        if (it.cgroup) {
            vt::Tweens::Kill(it.cgroup);
            vt::Tweens::Alpha(it.cgroup, 0, kItemTime).SetEase(vt::Ease::OutQuint);
        }
    }
}

void ExpandingPanel::DisappearComplete() {
    if (obj_content) obj_content->SetActive(false);
}

}  // namespace Vantrel
