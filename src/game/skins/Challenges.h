// Lifetime play counters (stored) that complete the eighteen challenges: index 0 is the
// default skin, 1 to 8 unlock the skins of the same number, 9 to 17 the ornaments 0 to 8.
// A challenge completes the moment its counter meets its goal, mid-run included, and is then
// announced to the in-run banner, the game-over queue and the skins menu's attention marks.
// Days are whole days since the stored first start, on the local clock.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Challenges : public vt::Component {
public:
    enum class ChallengeType { skin = 0, ornament = 1, none = 2 };
    static constexpr int kChallengeCount = 18;  // indices 0 to 17
    static constexpr int kDoneEntries = 27;     // stored and loaded for 1 to 26; only 0 to 17 are challenges

    Challenges() { instance = this; }
    ~Challenges() override { if (instance == this) instance = nullptr; }
    static inline Challenges* instance = nullptr;
    static void ResetStatics() { instance = nullptr; }

    // ---- Counting, from the run flow and the lane field ---------------------------------
    static void SetScore();            // after every glass break, once its points are added
    static void PlatformCrashed();     // after every glass break
    static void SessionStarted();      // at every run start
    static void ColorChanged();        // colour changer broken, level finished
    static void PerfectModeReached();  // the perfect combo reached five

    // ---- Queries -------------------------------------------------------------------------
    static bool IsChallangeDone(int number);
    // [counter, goal] for 1 to 17 (days: the last refreshed day count); [0, 0] otherwise.
    static std::array<int, 2> GetChallangeStates(int number);
    // Prefix, goal and suffix ("Play 1 day"); empty for anything but 1 to 17.
    static std::string GetChallangeText(int number);
    static ChallengeType GetChallengeType(int challengeIndex);
    static int ChallengeToLocalIndex(int challengeIndex);
    // Completions not yet handed out, in completion order; each is handed out once.
    static std::vector<int> GetAttentionList();
    // Whether completions wait to be handed out (the start menu marks the skins button then).
    static bool HasAttention();
    // Where the completions not yet handed out are kept between sessions.
    static constexpr const char* kAttentionKey = "attentionPending";

    // What the challenge pop-up shows for a locked item.
    struct Description {
        ChallengeType type = ChallengeType::none;
        int localIndex = 0;     // skin or ornament number
        std::string text;       // GetChallangeText
        int counter = 0, goal = 0;
        float progress = 0;     // counter / goal, within 0..1
        std::string stateText;  // "counter/goal"
    };
    static Description Describe(int challengeIndex);

    // Stores the current local date and time as the first start.
    void SetFirstRunDate();

    // Counters as loaded and counted (for tests and the pop-up).
    int int_score = 0;
    int int_days = 0;
    int int_crashed_platform = 0;
    int int_sessions = 0;
    int int_color_changed = 0;
    int int_perfect_modes = 0;
    std::array<bool, kDoneEntries> challengeDone{};

protected:
    void Start() override;
    // Each challenge is listed once at most: a completion in play then takes nothing.
    void ReserveMemory() override { attentionList.reserve(size_t(kChallengeCount)); }

private:
    struct Row;
    static const Row& RowOf(int index);

    void Load();  // once; also on the first count if that comes before Start
    void _setScore();
    void _platformCrashed();
    void _sessionStarted();
    void _colorChanged();
    void _perfectModeReached();
    bool AllDone(std::initializer_list<int> indices) const;
    void CheckChallenge(int challengeIndex);
    void Count(int& counter, const char* key);
    int CounterOf(int index) const;
    int GoalOf(int index) const;
    // Whole days from the stored first start to now, never below 0.
    int DaysSinceFirstRun();
    // The stored first start; a stored text that is not a date is kept aside and replaced by now.
    std::optional<vt::LocalDateTime> ReadFirstRun();

    bool loaded_ = false;
    std::vector<int> attentionList;

    // The goals' defaults, by challenge index (0 has none).
    static constexpr int kGoals[kChallengeCount] = {0, 1, 150, 3, 500, 70, 100, 200, 400,
                                                    3, 400, 700, 100, 200, 200, 500, 1000, 200};

    int challenge_goal_1 = kGoals[1];
    int challenge_goal_2 = kGoals[2];
    int challenge_goal_3 = kGoals[3];
    int challenge_goal_4 = kGoals[4];
    int challenge_goal_5 = kGoals[5];
    int challenge_goal_6 = kGoals[6];
    int challenge_goal_7 = kGoals[7];
    int challenge_goal_8 = kGoals[8];
    int challenge_goal_9 = kGoals[9];
    int challenge_goal_10 = kGoals[10];
    int challenge_goal_11 = kGoals[11];
    int challenge_goal_12 = kGoals[12];
    int challenge_goal_13 = kGoals[13];
    int challenge_goal_14 = kGoals[14];
    int challenge_goal_15 = kGoals[15];
    int challenge_goal_16 = kGoals[16];
    int challenge_goal_17 = kGoals[17];
};

}  // namespace Vantrel
