// The world board's screens: the leaderboard's two tabs (this device, the world), the name
// screen that first use of the world tab opens, and the world rank on the game-over screen.
// They only read and ask the WorldBoard the front end hands them; without one (no server) the
// tabs stay hidden and the leaderboard is this device's alone, as it always was.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class WorldBoard;

// The name screen: a keyboard of its own (a phone has no other inside the game) and, on a
// desktop, typed letters too.
class NameScreen : public vt::Component {
public:
    WorldBoard* board = nullptr;
    vt::Node* obj_panel = nullptr;
    vt::ui::Text* txt_name = nullptr;
    vt::ui::Text* txt_nameStatus = nullptr;
    // One button per character, with the character it types (' ' for the space bar).
    std::vector<std::pair<vt::ui::Button*, char>> keys;
    vt::ui::Button* btn_delete = nullptr;
    vt::ui::Button* btn_ok = nullptr;
    vt::ui::Button* btn_close = nullptr;
    // Called once the server has given the player their place.
    vt::Function<void()> onRegistered;

    void Show();
    void Hide();
    bool Showing() const;
    void Type(char c);
    const std::string& Name() const { return name_; }

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowName();
    std::string name_;
    int shownState_ = -1;
};

// The leaderboard's tabs and the world page. The device page is the leaderboard's own rows.
class WorldTab : public vt::Component {
public:
    WorldBoard* board = nullptr;
    NameScreen* nameScreen = nullptr;
    vt::Node* obj_boardPanel = nullptr;  // the leaderboard screen: each time it opens, the tabs are set up
    vt::Node* obj_tabs = nullptr;
    vt::ui::Button* btn_tabDevice = nullptr;
    vt::ui::Button* btn_tabWorld = nullptr;
    vt::ui::Image* img_tabDevice = nullptr;
    vt::ui::Image* img_tabWorld = nullptr;
    vt::Node* obj_devicePage = nullptr;
    vt::Node* obj_worldPage = nullptr;
    struct Row {
        vt::ui::Text* place = nullptr;
        vt::ui::Text* name = nullptr;
        vt::ui::Text* score = nullptr;
    };
    std::vector<Row> rows;
    vt::ui::Text* txt_worldStatus = nullptr;
    vt::ui::Text* txt_own = nullptr;
    vt::ui::Button* btn_prev = nullptr;
    vt::ui::Button* btn_next = nullptr;
    vt::ui::Button* btn_watch = nullptr;
    vt::ui::Text* txt_watch = nullptr;
    // The front end plays the downloaded run (between frames, like the device's best run).
    vt::Function<void(long long run)> onWatch;

    void ShowDevice();
    void ShowWorld();
    bool OnWorld() const { return onWorld_; }
    int Selected() const { return selected_; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Opened();
    void Fill();
    bool onWorld_ = false;
    bool wasShowing_ = false;
    int selected_ = 0;
    std::string shown_;
};

// "WORLD RANK #R" on the game-over screen once the run just lost or finished has its answer.
class WorldRankLabel : public vt::Component {
public:
    WorldBoard* board = nullptr;
    vt::ui::Text* txt_worldRank = nullptr;
    // The answer count when this session's posted run ended; -1 while it has not.
    int awaitedAfter = -1;

protected:
    void Update() override;
};

}  // namespace Vantrel
