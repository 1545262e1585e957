/*
 * Counts play events and turns them into unlocked skins and ornaments, keeping both counters and
 * completions in the preferences store. A counting call forwards to the live instance, loads the
 * stored state if that has not happened yet, raises one counter and then checks the challenges
 * that share it. Checks and descriptions find counter and goal through one table of member
 * pointers. A completion is stored, announced to two menus and queued until GetAttentionList hands
 * the queue out. Without an instance the counting calls do nothing beyond their trace.
 */
#include "game/skins/Challenges.h"

#include <climits>
#include <cstdio>

#include "game/flow/ScoreManager.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "game/skins/StoredIndices.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/GameplayMenu.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kChallengesStatics{&Challenges::ResetStatics, "Challenges"};

namespace {
constexpr const char* kFirstRunKey = "first_run";
constexpr const char* kDamagedFirstRunKey = "first_run_damaged";

// The key is built on the stack: it is written in the frame a challenge completes.
struct DoneKey {
    // The prefix takes 14 characters, an int at most 11 and the terminator one, so 26 bytes are
    // enough and snprintf's result is the real length.
    char text[32];
    int size;
    explicit DoneKey(int index) : size(std::snprintf(text, sizeof text, "challengeDone_%d", index)) {}
    // The view points into this object and must not outlive it. A temporary passed as an argument
    // lasts until the call returns.
    operator std::string_view() const { return {text, size_t(size)}; }
};
// Index 0 is refused along with everything out of range, because its row holds null member
// pointers that must not be followed.
bool InTable(int index) { return index >= 1 && index < Challenges::kChallengeCount; }
}  // namespace

// ---------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------

struct Challenges::Row {
    // Pointers to members rather than values: the table is shared and static, and the instance is
    // supplied only when a row is read, as in this->*row.counter.
    int Challenges::*counter;
    int Challenges::*goal;
    const char* prefix;
    const char* suffix;
    // The counter is derived from the clock, so CheckChallenge refreshes it before comparing.
    bool days;
};

const Challenges::Row& Challenges::RowOf(int index) {
    using C = Challenges;
    static const Row kNone{nullptr, nullptr, "", "", false};
    // The position of a row is its challenge index. The stored completion keys and the index lists
    // in the counting methods rely on that, so rows cannot be reordered freely.
    static const Row kRows[kChallengeCount] = {
        kNone,
        {&C::int_days, &C::challenge_goal_1, "Play ", " day", true},
        {&C::int_score, &C::challenge_goal_2, "Beat ", " score", false},
        {&C::int_days, &C::challenge_goal_3, "Play ", " days", true},
        {&C::int_crashed_platform, &C::challenge_goal_4, "Crash ", " platforms", false},
        {&C::int_sessions, &C::challenge_goal_5, "Play ", " games", false},
        {&C::int_color_changed, &C::challenge_goal_6, "Change ", " colors", false},
        {&C::int_perfect_modes, &C::challenge_goal_7, "Achieve ", " perfects", false},
        {&C::int_score, &C::challenge_goal_8, "Beat ", " score", false},
        {&C::int_days, &C::challenge_goal_9, "Play ", " days", true},
        {&C::int_score, &C::challenge_goal_10, "Beat ", " score", false},
        {&C::int_crashed_platform, &C::challenge_goal_11, "Crash ", " platforms", false},
        {&C::int_sessions, &C::challenge_goal_12, "Play ", " games", false},
        {&C::int_color_changed, &C::challenge_goal_13, "Change ", " colors", false},
        {&C::int_perfect_modes, &C::challenge_goal_14, "Achieve ", " perfects", false},
        {&C::int_score, &C::challenge_goal_15, "Beat ", " score", false},
        {&C::int_crashed_platform, &C::challenge_goal_16, "Crash ", " platforms", false},
        {&C::int_sessions, &C::challenge_goal_17, "Play ", " games", false},
    };
    return InTable(index) ? kRows[index] : kNone;
}

int Challenges::CounterOf(int index) const { return InTable(index) ? this->*RowOf(index).counter : 0; }
int Challenges::GoalOf(int index) const { return InTable(index) ? this->*RowOf(index).goal : 0; }

// ---------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------

void Challenges::Start() { Load(); }

// The flag is set first, so later calls return at once and cannot overwrite counts with a second
// read. Loading completes nothing: a day goal reached between sessions is noticed at the next
// session start.
void Challenges::Load() {
    if (loaded_) return;
    loaded_ = true;
    const vt::Prefs& prefs = *vt::W().prefs;
    // A count below zero cannot have been counted: read into range, with the store's warning.
    auto count = [&](const char* key) { return prefs.GetIntInRange(key, 0, INT_MAX, 0); };
    int_score = count("challenge_score");
    int_crashed_platform = count("crashed_platforms");
    int_sessions = count("sessions");
    int_color_changed = count("color_changed");
    int_perfect_modes = count("perfect_modes");
    if (prefs.HasKey(kFirstRunKey)) {
        int_days = DaysSinceFirstRun();
    } else {
        SetFirstRunDate();
        int_days = 0;
    }
    challengeDone[0] = true;
    // Reads past the last challenge, up to 26. Those entries can be queried but never completed
    // here, since CheckChallenge refuses indices outside the table.
    for (int i = 1; i < kDoneEntries; ++i) challengeDone[size_t(i)] = prefs.GetInt(DoneKey(i)) == 1;
    // Completions the skins menu has not been opened on since, from earlier sessions.
    // Into the room reserved with the scene (a list read from the store takes its own only
    // when there is one).
    const std::vector<int> stored = ReadIndices(prefs, kAttentionKey, 1, kChallengeCount - 1);
    attentionList.assign(stored.begin(), stored.end());
    attentionList.reserve(size_t(kChallengeCount));
}

// The text written here is what ReadFirstRun parses, so the two formats have to change together.
void Challenges::SetFirstRunDate() { vt::W().prefs->SetString(kFirstRunKey, vt::FormatGeneralText(vt::W().Now()).View()); }

std::optional<vt::LocalDateTime> Challenges::ReadFirstRun() {
    vt::Prefs& prefs = *vt::W().prefs;
    if (!prefs.HasKey(kFirstRunKey)) return std::nullopt;
    const std::string_view text = prefs.GetStringView(kFirstRunKey);
    if (auto t = vt::ParseGeneral(text)) return t;

    // Not a date (an edited file, another format): keep what was there under a free key,
    // so nothing stored is lost, and count from now on.
    std::string aside = kDamagedFirstRunKey;
    // Tries first_run_damaged, then first_run_damaged_2, first_run_damaged_3 and so on, so an
    // earlier kept value is not overwritten.
    for (int n = 2; prefs.HasKey(aside); ++n) aside = std::string(kDamagedFirstRunKey) + "_" + std::to_string(n);
    // Copied out before the writes below, which change the store and replace this very entry. The
    // variant keeps an int an int when it is set aside.
    const vt::Prefs::Value old = prefs.Values().find(kFirstRunKey)->second;
    if (std::holds_alternative<int>(old)) prefs.SetInt(aside, std::get<int>(old));
    else prefs.SetString(aside, std::get<std::string>(old));
    SetFirstRunDate();
    std::fprintf(stderr, "vantrel: warning: the stored first start is not a date and time; kept as '%s', days are counted from now\n",
                 aside.c_str());
    // Reads the new date back from the store, so this call counts from the same moment that later
    // calls will find.
    return vt::ParseGeneral(prefs.GetString(kFirstRunKey));
}

// Counts full spans of 86400 seconds, not calendar dates: 47 hours are 169200 seconds and give 1
// day, and two hours across midnight give 0.
int Challenges::DaysSinceFirstRun() {
    auto first = ReadFirstRun();
    if (!first) return 0;
    const int64_t seconds = vt::ToEpochSeconds(vt::W().Now()) - vt::ToEpochSeconds(*first);
    // A clock set back before the first start counts no days rather than negative ones.
    if (seconds <= 0) return 0;
    const int64_t days = seconds / 86400;
    return days > INT_MAX ? INT_MAX : int(days);
}

// ---------------------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------------------

void Challenges::SetScore() {
    vt::Trace("Challenges.SetScore");
    if (instance) instance->_setScore();
}
void Challenges::PlatformCrashed() {
    vt::Trace("Challenges.PlatformCrashed");
    if (instance) instance->_platformCrashed();
}
void Challenges::SessionStarted() {
    vt::Trace("Challenges.SessionStarted");
    if (instance) instance->_sessionStarted();
}
void Challenges::ColorChanged() {
    vt::Trace("Challenges.ColorChanged");
    if (instance) instance->_colorChanged();
}
void Challenges::PerfectModeReached() {
    vt::Trace("Challenges.PerfectModeReached");
    if (instance) instance->_perfectModeReached();
}

// Lets a counter rest once nothing depends on it any more, which also saves the store write.
// Indices are not checked here and must lie within challengeDone.
bool Challenges::AllDone(std::initializer_list<int> indices) const {
    for (int i : indices)
        if (!challengeDone[size_t(i)]) return false;
    return true;
}

// Counters stop at the top of their range instead of wrapping round to negative.
void Challenges::Count(int& counter, const char* key) {
    if (counter < INT_MAX) ++counter;
    vt::W().prefs->SetInt(key, counter);
}

// Keeps the best score instead of a sum: after 300, a score of 200 changes nothing. One jump can
// complete several challenges; with the default goals, 450 from a fresh start completes 2, 10 and
// 8, in that order.
void Challenges::_setScore() {
    Load();
    if (AllDone({2, 10, 15, 8})) return;
    if (int_score < ScoreManager::score) {
        int_score = ScoreManager::score;
        vt::W().prefs->SetInt("challenge_score", int_score);
    }
    for (int i : {2, 10, 15, 8}) CheckChallenge(i);
}

// With the default goals of 500, 700 and 1000 the stored count stops at 1000, when the last of the
// three completes.
void Challenges::_platformCrashed() {
    Load();
    if (AllDone({4, 11, 16})) return;
    Count(int_crashed_platform, "crashed_platforms");
    for (int i : {4, 11, 16}) CheckChallenge(i);
}

void Challenges::_sessionStarted() {
    Load();
    if (!AllDone({5, 12, 17})) {
        Count(int_sessions, "sessions");
        for (int i : {5, 12, 17}) CheckChallenge(i);
    }
    // Outside the guard above, because day challenges can still be open after the session ones are
    // done. This is the only place they are checked.
    for (int i : {1, 3, 9}) CheckChallenge(i);
}

void Challenges::_colorChanged() {
    Load();
    if (AllDone({6, 13})) return;
    Count(int_color_changed, "color_changed");
    for (int i : {6, 13}) CheckChallenge(i);
}

void Challenges::_perfectModeReached() {
    Load();
    if (AllDone({7, 14})) return;
    Count(int_perfect_modes, "perfect_modes");
    for (int i : {7, 14}) CheckChallenge(i);
}

// Expects loaded state, which the counting methods ensure. Completion needs the counter to reach
// the goal, not pass it: at 500 platforms challenge 4 completes, while 11 waits for 700.
void Challenges::CheckChallenge(int i) {
    if (!InTable(i) || challengeDone[size_t(i)]) return;
    const Row& row = RowOf(i);
    // Done challenges have already returned, so once the day challenges are complete the day count
    // stays as it was last read.
    if (row.days) int_days = DaysSinceFirstRun();
    if (this->*row.counter < this->*row.goal) return;

    // Stored and marked before the announcements, so a menu asking IsChallangeDone during them
    // already gets true. The attention queue gains the index only afterwards.
    vt::W().prefs->SetInt(DoneKey(i), 1);
    challengeDone[size_t(i)] = true;
    if (vt::Tracing()) vt::Trace(vt::TraceLine("challenge").Add("index", i).Add("state", "completed"));
    GameOverMenu::SkinUnlocked(i);
    GameplayMenu::SkinUnlocked(i);
    attentionList.push_back(i);
    WriteIndices(*vt::W().prefs, kAttentionKey, attentionList);
}

// ---------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------

bool Challenges::IsChallangeDone(int number) {
    if (!instance || number < 0 || number >= kDoneEntries) return false;
    instance->Load();
    return instance->challengeDone[size_t(number)];
}

// The counter is not capped at the goal, as several challenges share it: with 600 platforms,
// challenge 4 reports 600 of 500.
std::array<int, 2> Challenges::GetChallangeStates(int number) {
    if (!instance || !InTable(number)) return {0, 0};
    instance->Load();
    return {instance->CounterOf(number), instance->GoalOf(number)};
}

std::string Challenges::GetChallangeText(int number) {
    if (!InTable(number)) return "";
    const Row& row = RowOf(number);
    // The goal as configured on the instance; the constructor default without one.
    const int goal = instance ? instance->GoalOf(number) : kGoals[number];
    return row.prefix + std::to_string(goal) + row.suffix;
}

Challenges::ChallengeType Challenges::GetChallengeType(int challengeIndex) {
    if (challengeIndex >= 1 && challengeIndex <= 8) return ChallengeType::skin;
    // 18 has no challenge, but is typed as an ornament all the same.
    if (challengeIndex >= 9 && challengeIndex <= 18) return ChallengeType::ornament;
    return ChallengeType::none;
}

// Ornaments count from 0, so 9 gives 0 and 17 gives 8. Since 0 is also the answer for the default
// skin and for unknown indices, it means something only together with the type.
int Challenges::ChallengeToLocalIndex(int challengeIndex) {
    if (challengeIndex >= 1 && challengeIndex <= 8) return challengeIndex;
    if (challengeIndex >= 9 && challengeIndex <= 17) return challengeIndex - 9;
    return 0;
}

// The swap empties the queue in memory and the write empties the stored one, so a restart does not
// hand the same completions out again.
std::vector<int> Challenges::GetAttentionList() {
    if (!instance) return {};
    instance->Load();
    std::vector<int> out;
    out.swap(instance->attentionList);
    WriteIndices(*vt::W().prefs, kAttentionKey, {});
    return out;
}

bool Challenges::HasAttention() {
    if (!instance) return false;
    instance->Load();
    return !instance->attentionList.empty();
}

Challenges::Description Challenges::Describe(int challengeIndex) {
    Description d;
    d.type = GetChallengeType(challengeIndex);
    d.localIndex = ChallengeToLocalIndex(challengeIndex);
    d.text = GetChallangeText(challengeIndex);
    auto [c, g] = GetChallangeStates(challengeIndex);
    d.counter = c;
    d.goal = g;
    // Unknown indices and a missing instance give a goal of 0; progress then stays 0 instead of
    // dividing by it.
    if (g > 0) {
        const float p = float(double(c) / double(g));
        d.progress = p < 0 ? 0 : p > 1 ? 1 : p;
    }
    // Uses the raw numbers while progress is clamped: 75 of 150 gives 0.5 and "75/150", but 5 days
    // of 3 give 1 and "5/3".
    d.stateText = std::to_string(c) + "/" + std::to_string(g);
    return d;
}

}  // namespace Vantrel
