/*
 * Drives the world board's screens by polling: the components ask the WorldBoard for its state
 * every frame and rewrite their texts only when something they draw has changed. The way to the
 * world page leads through WorldTab::ShowWorld, which sends an unregistered player to NameScreen.
 * Once the board reports the registration, NameScreen hides itself and its callback runs ShowWorld
 * again, this time to the end. From then on WorldTab::Update calls Fill while the page is up, so
 * an answer that arrives late still reaches the rows. The components share the board pointer,
 * which may be null.
 */
#include "game/screens/WorldScreens.h"

#include <algorithm>
#include <cctype>

#include "game/content/WorldValues.h"
#include "game/screens/ScreenTrace.h"
#include "game/services/WorldBoard.h"
#include "platform/scene/World.h"

namespace Vantrel {

namespace values = content::world;

namespace {
const vt::Color kTabOn = vt::Color::Hex(0xff6b5b);
const vt::Color kTabOff = vt::Color::Hex(0x3a3f5c);
const vt::Color kRowSelected = vt::Color::Hex(0xffd34d);
}  // namespace

// ---- The name screen --------------------------------------------------------------------

void NameScreen::Awake() {
    for (auto& [button, c] : keys) {
        // The handler keeps its own copy of the character, so it does not depend on the element
        // staying where it is in keys.
        const char typed = c;
        button->onClick.Subscribe(this, [this, typed] { Type(typed); });
    }
    if (btn_delete)
        btn_delete->onClick.Subscribe(this, [this] {
            if (!name_.empty()) name_.pop_back();
            ShowName();
        });
    if (btn_ok)
        btn_ok->onClick.Subscribe(this, [this] {
            // The name is checked again at the press. Registering only starts the request; Update
            // learns the outcome from Registered() and Naming().
            if (board && WorldBoard::NameAllowed(name_)) board->Register(name_);
        });
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { Hide(); });
    if (obj_panel) obj_panel->SetActive(false);
}

bool NameScreen::Showing() const { return obj_panel && obj_panel->ActiveSelf(); }

void NameScreen::Show() {
    if (!obj_panel || Showing()) return;
    // Forgets the status last drawn, so that the next Update writes the status line even if the
    // board's state is the same as at the last showing. name_ is not cleared: a name half typed
    // before closing is still there.
    shownState_ = -1;
    obj_panel->SetActive(true);
    ShowName();
    TraceScreen("world_name", true);
}

void NameScreen::Hide() {
    if (!Showing()) return;
    obj_panel->SetActive(false);
    TraceScreen("world_name", false);
}

void NameScreen::Type(char c) {
    // On-screen keys and the keyboard both end here, so the length and spacing rules hold for
    // either. A character over the limit is dropped silently.
    if (name_.size() >= values::kNameMax) return;
    if (c == ' ' && (name_.empty() || name_.back() == ' ')) return;  // never leading, never two
    // The cast matters: toupper is undefined for a negative char.
    name_ += char(std::toupper(static_cast<unsigned char>(c)));
    ShowName();
}

// Has to run after every change of name_, since the OK button's state is worked out only here. The
// underscore is a drawn cursor and never part of the name: "BO" shows as "BO_".
void NameScreen::ShowName() {
    if (txt_name) txt_name->SetText(name_ + "_");
    if (!btn_ok) return;
    const bool allowed = WorldBoard::NameAllowed(name_);
    btn_ok->interactable = allowed;
    // Faded while it cannot be pressed, so that a short name does not look like a dead button.
    if (btn_ok->targetGraphic) btn_ok->targetGraphic->color.a = allowed ? 1.0f : 0.4f;
}

void NameScreen::Update() {
    if (!Showing() || !board) return;
    // Letters typed on a keyboard, while the screen is up.
    for (char c : vt::W().input.Keys()) {
        // Backspace comes in the same stream as the letters, so the order of typing is kept: A, B,
        // backspace, C leaves "AC".
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') Type(c);
        else if (c == '\b' && !name_.empty()) {
            name_.pop_back();
            ShowName();
        }
    }
    // Hides before the callback, so that whatever it opens does not find this screen still up.
    // Being hidden also makes the next Update return at its first line, so one showing calls back
    // once.
    if (board->Registered()) {
        Hide();
        if (onRegistered) onRegistered();
        return;
    }
    const int state = int(board->Naming());
    if (state == shownState_) return;
    shownState_ = state;
    // Idle keeps this hint; the other states replace it.
    const char* status = values::kNameHint;
    switch (board->Naming()) {
        case WorldBoard::NameState::Sending: status = values::kNameSending; break;
        case WorldBoard::NameState::Taken: status = values::kNameTaken; break;
        case WorldBoard::NameState::Refused: status = values::kNameRefused; break;
        case WorldBoard::NameState::Unreachable: status = values::kNameOffline; break;
        case WorldBoard::NameState::Idle: break;
    }
    if (txt_nameStatus) txt_nameStatus->SetText(status);
}

// ---- The tabs -----------------------------------------------------------------------------

void WorldTab::Awake() {
    if (btn_tabDevice) btn_tabDevice->onClick.Subscribe(this, [this] { ShowDevice(); });
    if (btn_tabWorld) btn_tabWorld->onClick.Subscribe(this, [this] { ShowWorld(); });
    if (btn_prev)
        btn_prev->onClick.Subscribe(this, [this] {
            if (board && !board->GetBoard().top.empty()) selected_ = std::max(0, selected_ - 1);
            // Fill's key always holds its colons, so an empty shown_ can never equal it and the
            // next Fill is sure to redraw.
            shown_.clear();
        });
    if (btn_next)
        btn_next->onClick.Subscribe(this, [this] {
            // The size becomes an int before 1 is taken off, as an unsigned 0 would wrap around.
            // An empty board gives -1 here, which the next line lifts back to 0.
            if (board) selected_ = std::min(int(board->GetBoard().top.size()) - 1, selected_ + 1);
            selected_ = std::max(0, selected_);
            shown_.clear();
        });
    if (btn_watch)
        btn_watch->onClick.Subscribe(this, [this] {
            if (!board) return;
            const auto& top = board->GetBoard().top;
            // The list may have changed since the selection was made, so the index is checked at
            // the press.
            if (selected_ < 0 || selected_ >= int(top.size()) || !onWatch) return;
            onWatch(top[size_t(selected_)].run);
        });
    if (nameScreen) nameScreen->onRegistered = [this] { ShowWorld(); };
    if (obj_tabs) obj_tabs->SetActive(board && board->Enabled());
}

void WorldTab::Opened() {
    const bool online = board && board->Enabled();
    if (obj_tabs) obj_tabs->SetActive(online);
    // The board opens on the page it was left on; the world page asks for a fresh copy.
    if (onWorld_ && online) ShowWorld();
    else ShowDevice();
}

void WorldTab::ShowDevice() {
    onWorld_ = false;
    if (obj_devicePage) obj_devicePage->SetActive(true);
    if (obj_worldPage) obj_worldPage->SetActive(false);
    if (img_tabDevice) img_tabDevice->color = kTabOn;
    if (img_tabWorld) img_tabWorld->color = kTabOff;
}

// onWorld_ is set only past both checks. An unregistered player therefore keeps the current page
// behind the name screen, and Update does not fill a page that is not up.
void WorldTab::ShowWorld() {
    if (!board || !board->Enabled()) return;
    if (!board->Registered()) {
        if (nameScreen) nameScreen->Show();
        return;
    }
    onWorld_ = true;
    if (obj_devicePage) obj_devicePage->SetActive(false);
    if (obj_worldPage) obj_worldPage->SetActive(true);
    if (img_tabDevice) img_tabDevice->color = kTabOff;
    if (img_tabWorld) img_tabWorld->color = kTabOn;
    // The refresh is asked for before Fill, so that the first drawing already follows it; the
    // answer itself is picked up by Fill in a later Update.
    board->RefreshBoard();
    shown_.clear();
    Fill();
}

void WorldTab::Update() {
    const bool showing = obj_boardPanel && obj_boardPanel->ActiveInHierarchy();
    // Runs Opened only on the frame where the panel goes from hidden to visible. Visibility is
    // taken from the whole hierarchy, so hiding a parent counts as closing too.
    if (showing && !wasShowing_) Opened();
    wasShowing_ = showing;
    if (showing && onWorld_) Fill();
}

void WorldTab::Fill() {
    if (!board) return;
    const WorldBoard::Board& b = board->GetBoard();
    const auto state = board->BoardStatus();
    // Filled again only when what it shows changes.
    std::string key = std::to_string(int(state)) + ":" + std::to_string(selected_) + ":" +
                      std::to_string(b.top.size()) + ":" + std::to_string(b.players);
    // With S as the state's number, selection 0, two entries and 57 players, the key reads
    // "S:0:2:57,11/900,12/850"; an own place adds "|40/120". A value whose change alone must cause
    // a redraw has to be in the key.
    for (const auto& e : b.top) key += "," + std::to_string(e.id) + "/" + std::to_string(e.score);
    if (auto own = board->Own()) key += "|" + std::to_string(own->rank) + "/" + std::to_string(own->score);
    if (key == shown_) return;
    shown_ = key;
    const bool loaded = state == WorldBoard::BoardState::Loaded;
    // The key above was built with the old selection. If 7 is cut to 2 because only three entries
    // are left, the next Fill sees a new key, draws once more and then settles.
    if (selected_ >= int(b.top.size())) selected_ = std::max(0, int(b.top.size()) - 1);
    // Every row is written, also those past the end of the list, so that texts of a longer earlier
    // board are blanked.
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool filled = loaded && i < b.top.size();
        const Row& row = rows[i];
        const vt::Color tint = int(i) == selected_ ? kRowSelected : vt::Color::White();
        if (row.place) row.place->SetText(filled ? std::to_string(b.top[i].rank) + "." : "");
        if (row.name) {
            row.name->SetText(filled ? b.top[i].name : "");
            row.name->color = tint;
        }
        if (row.score) {
            row.score->SetText(filled ? std::to_string(b.top[i].score) : "");
            row.score->color = tint;
        }
    }
    const char* status = "";
    if (state == WorldBoard::BoardState::Loading || state == WorldBoard::BoardState::Unasked) status = values::kBoardLoading;
    else if (state == WorldBoard::BoardState::Unreachable) status = values::kBoardOffline;
    else if (b.top.empty()) status = values::kBoardEmpty;
    if (txt_worldStatus) txt_worldStatus->SetText(status);
    if (txt_own) {
        auto own = board->Own();
        // Blank until the board is loaded, then the player's own place, or kYouNone when there is
        // none.
        txt_own->SetText(!loaded ? "" : own ? values::kYouPrefix + std::to_string(own->rank) + "  " + own->name + "  " +
                                                  std::to_string(own->score)
                                            : values::kYouNone);
    }
    const bool any = loaded && !b.top.empty() && onWatch;
    for (vt::ui::Button* button : {btn_prev, btn_next, btn_watch})
        if (button) button->node()->SetActive(any);
    // The label names the entry's own rank, not its index in the list.
    if (txt_watch && any && selected_ < int(b.top.size())) txt_watch->SetText(values::kWatchPrefix + std::to_string(b.top[size_t(selected_)].rank));
}

// ---- The game-over rank -----------------------------------------------------------------

void WorldRankLabel::Update() {
    if (!txt_worldRank) return;
    // A rank counts only if it was answered after the run ended. With awaitedAfter at 3, the label
    // stays empty until Answers() reaches 4, so an earlier run's rank is not shown for this one.
    const bool known = board && awaitedAfter >= 0 && board->Answers() > awaitedAfter && board->LastRank();
    const std::string text = known ? values::kRankPrefix + std::to_string(*board->LastRank()) : "";
    if (txt_worldRank->text != text) txt_worldRank->SetText(text);
}

}  // namespace Vantrel
