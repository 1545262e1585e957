// The services behind the screens: the rewarded-video facade over a scripted ad SDK and
// over the house network, the local leaderboard and its store, and the link opener's
// address check (never started here: no browser in tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameSession.h"
#include "app/Press.h"
#include "game/content/ServiceSettings.h"
#include "platform/core/Function.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/core/Url.h"
#include "platform/posix/LinkOpener.h"
#include "platform/services/Recording.h"
#include "game/services/HouseAds.h"
#include "game/services/LocalLeaderboard.h"
#include "game/services/Monetization_System.h"

namespace Vantrel {
namespace {

// Stored values for a player at level 3 with the launch and tutorial flags set. The map is
// returned by value, so each ServiceRig begins with its own copy and nothing a test saves reaches
// the next one.
vt::Prefs::Map Returning() {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1}, {"vibrateOn", 1}, {"level", 3}};
}

// The whole scene; with `scripted`, the facade talks to the recording ad SDK and
// leaderboard instead of the house network and the local board.
struct ServiceRig {
    // One frame at 60 per second. The timing tests use it as their tolerance too, because a state
    // change is noticed at a frame boundary.
    static constexpr double kDt = 1.0 / 60;

    static app::Options OptionsFor(app::AdsOutcome ads) {
        app::Options o;
        o.headless = true;
        o.ads = ads;
        return o;
    }

    // The order matters: the service pointers and the sign-in result are set before Build, and so
    // are the trace sink and the subscriptions, so what happens while the scene starts is already
    // recorded. The closing Step runs one frame before the test body begins. `signIn` has an
    // effect only together with `scripted`.
    explicit ServiceRig(bool scripted, app::AdsOutcome ads = app::AdsOutcome::Reward, bool signIn = true)
        : session(OptionsFor(ads), vt::Prefs(Returning())) {
        if (scripted) {
            session.world.services.ads = &session.services.ads;
            session.world.services.leaderboard = &session.services.leaderboard;
            session.services.leaderboard.SetSignInResult(signIn);
        }
        // The sink is shared by the whole process and captures `this`, which is why the destructor
        // clears it and the rig cannot be copied. A line traced while no world is current gets
        // time 0.0 instead of reading a clock that is not there.
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            lines.push_back({l.Members(), vt::World::HasCurrent() ? vt::W().clock.realtimeSinceStartup : 0.0});
        });
        // OnReward and OnRewardFail are static, so the returned subscriptions are kept as members
        // to tie the counting to this rig.
        rewards = Monetization_System::OnReward.Subscribe([this] { ++rewarded; });
        fails = Monetization_System::OnRewardFail.Subscribe([this] { ++failed; });
        session.Build();
        Step();
    }
    // Runs before the members are destroyed. `lines` goes before `session`, so with the sink still
    // in place a line traced during the session's teardown would be pushed into a dead vector.
    ~ServiceRig() { vt::SetTraceSink({}); }
    ServiceRig(const ServiceRig&) = delete;

    vt::World& w() { return session.world; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w().Step(kDt);
    }
    // Tests the condition before each frame and once more after the last, so a condition that
    // already holds costs no frame and one met on the final frame still counts. The limit is in
    // simulated seconds: 3 allows about 180 frames.
    bool StepUntil(const vt::Function<bool()>& done, double maxSeconds) {
        for (int i = 0; i < int(maxSeconds / kDt); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // Real time of the last trace line holding `has`; negative when none.
    double LastTime(const std::string& has) const {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->members.find(has) != std::string::npos) return it->real;
        return -1;
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int Count(const std::string& has) const {
        int n = 0;
        for (const auto& l : lines) n += l.members.find(has) != std::string::npos;
        return n;
    }
    // Counts the show calls that reached the ad SDK, which can be fewer than the calls made to the
    // facade.
    int Shows() const {
        int n = 0;
        for (const auto& r : session.services.ads.records) n += r.what == vt::AdsRecord::What::ShowRewarded;
        return n;
    }

    struct Line {
        std::string members;
        // Real time rather than game time, so the stamps keep advancing when a test sets timeScale
        // to 0.
        double real;
    };
    app::GameSession session;
    std::vector<Line> lines;
    int rewarded = 0, failed = 0;
    // Declared last and therefore destroyed first, while the counters that the callbacks increment
    // still exist.
    vt::Subscription rewards, fails;
};

// ---- The facade over a scripted SDK --------------------------------------------------------

TEST(MonetizationTest, AWatchedVideoRewardsOnceAndAClosedOneFailsOnce) {
    // Each outcome gets a new rig, so both counters start from zero and the expected values are
    // totals.
    for (bool watched : {true, false}) {
        ServiceRig rig(true);
        ASSERT_TRUE(Monetization_System::Is_RewardReady()) << "the SDK loads at once";
        Monetization_System::Show_RewardVideo();
        // Showing uses up the loaded video at once, before the viewer has finished or closed it.
        EXPECT_FALSE(Monetization_System::Is_RewardReady());
        ASSERT_TRUE(rig.session.services.ads.IsShowing());
        if (watched)
            ASSERT_TRUE(rig.session.services.ads.CompleteRewarded());
        else
            ASSERT_TRUE(rig.session.services.ads.SkipRewarded());
        // A few frames pass before the counters are read, which leaves room for a callback
        // delivered on a later frame and would also reveal one delivered twice.
        rig.Step(3);
        EXPECT_EQ(rig.rewarded, watched ? 1 : 0) << watched;
        EXPECT_EQ(rig.failed, watched ? 0 : 1) << watched;
        // Closed, the next video is asked for (and loads at once here).
        EXPECT_TRUE(Monetization_System::Is_RewardReady()) << watched;
    }
}

TEST(MonetizationTest, ShowingTwiceWithOneVideoLoadedShowsItOnce) {
    ServiceRig rig(true);
    vt::RecordingAds& ads = rig.session.services.ads;
    // The first video was loaded while the rig was built, so it is still available. From here on a
    // requested load stays pending until FinishLoad, which lets the test hold the facade in the
    // state between request and load.
    ads.SetLoadMode(vt::RecordingAds::LoadMode::Manual);
    Monetization_System::Show_RewardVideo();
    Monetization_System::Show_RewardVideo();
    EXPECT_EQ(rig.Shows(), 1);
    ASSERT_TRUE(ads.CompleteRewarded());
    Monetization_System::Show_RewardVideo();  // the next one is requested, not loaded yet
    EXPECT_EQ(rig.Shows(), 1);
    EXPECT_EQ(ads.PendingLoads(), 1);
    // With the pending load finished, the fourth call can show the second video. That one is never
    // completed, so `rewarded` stays at 1 below while Shows reaches 2.
    ASSERT_TRUE(ads.FinishLoad(true));
    Monetization_System::Show_RewardVideo();
    EXPECT_EQ(rig.Shows(), 2);
    EXPECT_EQ(rig.rewarded, 1);
    EXPECT_EQ(rig.failed, 0);
}

TEST(MonetizationTest, LeaderboardCallsWhileSignedOutDoNothing) {
    for (bool signedIn : {true, false}) {
        ServiceRig rig(true, app::AdsOutcome::Reward, signedIn);
        auto& records = rig.session.services.leaderboard.records;
        // Start-up leaves records of its own, so the position is remembered and just the records
        // added after it are examined.
        const size_t before = records.size();  // the sign-in
        const int rewarded = rig.rewarded, failed = rig.failed;
        Monetization_System::Report_Score(42);
        Monetization_System::Show_LeaderBoard();
        std::vector<vt::LeaderboardRecord> calls(records.begin() + long(before), records.end());
        if (signedIn) {
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].call, vt::LeaderboardRecord::Call::ReportScore);
            EXPECT_EQ(calls[0].score, 42);
            EXPECT_EQ(calls[1].call, vt::LeaderboardRecord::Call::ShowLeaderboard);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // Leaderboard calls must not touch the reward events, signed in or not; the counters are
        // compared with their values before the calls.
        EXPECT_EQ(rig.rewarded, rewarded);
        EXPECT_EQ(rig.failed, failed);
    }
}

TEST(MonetizationTest, EveryLinkTheGameOpensPassesTheDesktopOpener) {
    ServiceRig rig(true);
    Monetization_System* m = Monetization_System::instance;
    ASSERT_NE(m, nullptr);
    std::ostringstream warnings;
    // The opener gets the same scheme list the game's settings define, so a link added with a
    // scheme missing from that list fails here.
    vt::posix::SystemUrlOpener opener({std::begin(content::services::kAllowedSchemes), std::end(content::services::kAllowedSchemes)},
                               warnings);
    for (const std::string& url : {m->facebookAppLink, m->twitterAppLink, m->instagramAppLink, m->websiteLink, m->privacyLink,
                                   std::string(content::services::kStorePage)}) {
        EXPECT_FALSE(url.empty());
        EXPECT_TRUE(opener.Allowed(url)) << url;
    }
    for (const std::string& url : {m->facebookWebLink, m->twitterWebLink, m->instagramWebLink, m->websiteLink,
                                   m->privacyLink, std::string(content::services::kStorePage)})
        EXPECT_EQ(url.rfind("https://", 0), 0u) << "a page a browser opens: " << url;
    Monetization_System::TO_FB_Quorbil();
    Monetization_System::Privacy();
    const auto& urls = rig.session.services.urls.records;
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].url, m->facebookAppLink);
    EXPECT_EQ(urls[1].url, m->privacyLink);
}

// A desktop or a browser has no app to answer fb://, twitter:// or instagram://: the social
// buttons open the pages' web addresses there, and only there.
TEST(MonetizationTest, WhereNoAppAnswersAppLinksTheSocialButtonsOpenTheWebPages) {
    for (bool apps : {true, false}) {
        ServiceRig rig(true);
        // The flag is changed after the scene is built, so the choice between app link and web
        // page has to be made when a button is pressed, not at start-up.
        rig.session.services.urls.opensAppLinks = apps;
        Monetization_System* m = Monetization_System::instance;
        Monetization_System::TO_FB_Quorbil();
        Monetization_System::TO_TW_Quorbil();
        Monetization_System::TO_INSTAGRAM_Quorbil();
        std::vector<std::string> opened;
        for (const auto& r : rig.session.services.urls.records) opened.push_back(r.url);
        const std::vector<std::string> want =
            apps ? std::vector<std::string>{m->facebookAppLink, m->twitterAppLink, m->instagramAppLink}
                 : std::vector<std::string>{m->facebookWebLink, m->twitterWebLink, m->instagramWebLink};
        EXPECT_EQ(opened, want) << (apps ? "a phone" : "a desktop");
    }
}

// ---- The house network ---------------------------------------------------------------------

TEST(HouseAdsTest, AVideoLoadsOneAndAHalfSecondsAfterTheRequestAndRewardsAtFive) {
    // The third case shows that closing the panel early overrides the configured outcome: the mode
    // is Reward, yet the viewer gets a failure and the video ends at kEarlyClose instead of
    // kVideoLength.
    struct Case {
        app::AdsOutcome mode;
        bool pressClose;  // the viewer closes the panel a second in
        int rewarded, failed;
        double length;
    } cases[] = {
        {app::AdsOutcome::Reward, false, 1, 0, HouseAds::kVideoLength},
        {app::AdsOutcome::Close, false, 0, 1, HouseAds::kEarlyClose},
        {app::AdsOutcome::Reward, true, 0, 1, HouseAds::kEarlyClose},
    };
    for (const Case& c : cases) {
        ServiceRig rig(false, c.mode);
        HouseAds* house = rig.session.scene->ui.houseAds;
        rig.w().clock.timeScale = 0;  // the house network runs on real time: a frozen game still sees it
        // The first request was traced while the rig was being built. LastTime gives -1 if there
        // was none, which the next check catches before the value is used in a subtraction.
        const double requested = rig.LastTime("\"step\":\"request\"");
        ASSERT_GE(requested, 0);
        ASSERT_TRUE(rig.StepUntil([] { return Monetization_System::Is_RewardReady(); }, 3));
        // Readiness is seen at the first frame after the delay has passed, hence one frame of
        // tolerance; the extra 1e-6 absorbs rounding in the summed frame times.
        EXPECT_NEAR(rig.w().clock.realtimeSinceStartup - requested, HouseAds::kLoadDelay, ServiceRig::kDt + 1e-6);

        const double shown = rig.w().clock.realtimeSinceStartup;
        Monetization_System::Show_RewardVideo();
        EXPECT_TRUE(house->Showing());
        EXPECT_TRUE(house->obj_panel->ActiveSelf());
        if (c.pressClose) {
            // The clock is a sum of 1/60 steps and may land a hair below the target; the 1e-9
            // keeps that from costing another frame and pushing the close out of tolerance.
            rig.StepUntil([&] { return rig.w().clock.realtimeSinceStartup - shown >= HouseAds::kEarlyClose - 1e-9; }, 2);
            ASSERT_TRUE(app::Press(rig.w(), "btn_houseClose"));  // over everything else
        }
        // Six seconds is a cap, not the expected length; it has to stay above kVideoLength or the
        // full-length case would stop too soon.
        ASSERT_TRUE(rig.StepUntil([&] { return !house->Showing(); }, 6));
        // The end is taken from the trace stamp, because the facade's next request must carry the
        // same time as the close.
        const double ended = rig.LastTime("\"step\":\"closed\"");
        EXPECT_NEAR(ended - shown, c.length, ServiceRig::kDt + 1e-6);
        EXPECT_FALSE(house->obj_panel->ActiveSelf());
        EXPECT_EQ(rig.rewarded, c.rewarded);
        EXPECT_EQ(rig.failed, c.failed);
        // A reward has to be traced no later than the close, so a viewer is never seen as having
        // left before earning it.
        if (c.rewarded) { EXPECT_LE(rig.LastTime("\"step\":\"reward\""), ended); }
        // The next video is asked for at the close and loads 1.5 s later.
        EXPECT_NEAR(rig.LastTime("\"step\":\"request\""), ended, 1e-9);
        ASSERT_TRUE(rig.StepUntil([] { return Monetization_System::Is_RewardReady(); }, 3));
        EXPECT_NEAR(rig.w().clock.realtimeSinceStartup - ended, HouseAds::kLoadDelay, ServiceRig::kDt + 1e-6);
    }
}

TEST(HouseAdsTest, AnUnavailableNetworkNeverLoads) {
    ServiceRig rig(false, app::AdsOutcome::Unavailable);
    // 300 frames are 5 seconds, well past the 1.5 seconds a video needs to load, so the lack of
    // one is not just a matter of waiting longer.
    rig.Step(300);
    EXPECT_FALSE(Monetization_System::Is_RewardReady());
    Monetization_System::Show_RewardVideo();
    EXPECT_FALSE(rig.session.scene->ui.houseAds->Showing());
    EXPECT_EQ(rig.Count("\"step\":\"show\""), 0);
}

// ---- The local leaderboard -----------------------------------------------------------------

struct BoardRig {
    // The store and the calendar start are set before BuildScene, so the board has both when it
    // starts. The fixed day is what gives new entries the date 2024-03-09. The store is borrowed
    // through a raw pointer and must outlive the rig, so the tests declare it first.
    explicit BoardRig(vt::Prefs* store) {
        world.calendar.SetStart({2024, 3, 9, 12, 0, 0});
        board = world.CreateNode("board")->AddComponent<LocalLeaderboard>();
        board->store = store;
        world.BuildScene();
    }
    vt::World world;
    LocalLeaderboard* board = nullptr;
};

// Keeps the order of the entries, so a comparison checks the ranking as well as the values.
std::vector<int64_t> Scores(const std::vector<LocalLeaderboard::Entry>& entries) {
    std::vector<int64_t> out;
    for (const auto& e : entries) out.push_back(e.score);
    return out;
}

TEST(LocalLeaderboardTest, KeepsTheTenBestWithTheirDatesAcrossARestart) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("vantrel-board-test-" + std::to_string(::getpid()));
    const auto file = folder / "leaderboard.json";
    std::ostringstream warnings;
    std::vector<LocalLeaderboard::Entry> kept;
    {
        // The file does not exist yet, and since `warnings` must be empty at the end, opening a
        // missing file may not warn. Nothing in this block flushes explicitly, so the scores have
        // to be on disk by the time the store is destroyed.
        vt::Prefs store = vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm());
        BoardRig rig(&store);
        // Thirteen scores for ten places: in order, the tenth best is 9, so 5, 1 and 0 drop out.
        for (int64_t s : {5, 120, 40, 77, 300, 12, 1, 88, 64, 250, 9, 150, 0}) rig.board->ReportScore(s);
        // A second 120 would also take a place and push 9 off the end, so the list below would
        // show it.
        rig.board->ReportScore(120);  // the same best reported after another run is one entry
        kept = rig.board->Entries();
        EXPECT_EQ(Scores(kept), (std::vector<int64_t>{300, 250, 150, 120, 88, 77, 64, 40, 12, 9}));
        for (const auto& e : kept) EXPECT_EQ(e.date, "2024-03-09");
        rig.board->ReportScore(2);  // below the tenth: no place
        EXPECT_EQ(rig.board->Entries(), kept);
    }
    {
        // A new store on the same file: these entries can come from nowhere but the disk, and the
        // comparison covers dates as well as scores.
        vt::Prefs store = vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm());
        BoardRig rig(&store);
        EXPECT_EQ(rig.board->Entries(), kept);
    }
    EXPECT_EQ(warnings.str(), "");
    std::filesystem::remove_all(folder);
}

TEST(LocalLeaderboardTest, DamagedEntriesAreLeftOut) {
    // Entries are "score date" pairs split by semicolons. A bad one is dropped alone and its
    // neighbours survive: text that is no number, a negative score, a date without its zeros or
    // dashes, anything after the date, and a score too large for 64 bits. Empty pieces between
    // semicolons count for nothing.
    struct Case {
        const char* stored;
        std::vector<int64_t> scores;
    } cases[] = {
        {"300 2024-01-02;64 2024-01-05", {300, 64}},
        {"64 2024-01-05;300 2024-01-02", {300, 64}},  // put back in order
        {"junk;300 2024-01-02;;x5 2024-01-01;-4 2024-01-01;64 2024-01-05", {300, 64}},
        {"77 2024-1-2;88 2024-01-03 extra;99 20240101;12x 2024-01-01;5 2024-0a-01", {}},
        {"99999999999999999999999 2024-01-01;7 2024-01-01", {7}},
        {"", {}},
        {";;;", {}},
    };
    for (const Case& c : cases) {
        vt::Prefs store(vt::Prefs::Map{{"entries", std::string(c.stored)}});
        BoardRig rig(&store);
        EXPECT_EQ(Scores(rig.board->Entries()), c.scores) << c.stored;
        // From the first row the board becomes 300, 70, 64; from a row with no good entry it
        // becomes just 70. Comparing the stored text with the board shows that the damaged pieces
        // are not written back.
        rig.board->ReportScore(70);  // still works, and writes back only good entries
        EXPECT_EQ(Scores(LocalLeaderboard::Parse(store.GetString("entries"))), Scores(rig.board->Entries())) << c.stored;
    }
    // The text form reads back as it was written.
    std::vector<LocalLeaderboard::Entry> entries{{900, "2023-12-31"}, {15, "2024-02-29"}};
    EXPECT_EQ(LocalLeaderboard::Parse(LocalLeaderboard::Serialise(entries)), entries);
}

// The board's file is a list of records; what is not a record of a whole score and a plain
// date reads as an unreadable entry (kept aside by the board), never as another place.
TEST(LocalLeaderboardTest, TheFileIsAListOfRecords) {
    // `unreadable` counts records that are valid JSON but no valid entry. In the fourth case a
    // quoted score, a missing date, a bare number and a null make 4. In the last, joining the date
    // unchecked would give "1 2024-01-05;999 2024-01-01" and so a false 999; one unreadable entry
    // is expected instead.
    struct Case {
        const char* text;
        std::vector<int64_t> scores;  // as the board reads them
        size_t unreadable;
    } cases[] = {
        {"[]", {}, 0},
        {" [ {\"score\": 64, \"date\": \"2024-01-05\"}, {\"date\": \"2024-01-02\", \"score\": 300} ]\n", {300, 64}, 0},
        {"[{\"score\": 5, \"date\": \"2024-01-05\", \"by\": \"someone\"}]", {5}, 0},
        {"[{\"score\": \"5\", \"date\": \"2024-01-05\"}, {\"score\": 7}, 3, null]", {}, 4},
        {"[{\"score\": -4, \"date\": \"2024-01-05\"}, {\"score\": 1.5, \"date\": \"2024-01-05\"}]", {}, 2},
        // The separator of the pairs inside a date is no way to add a place.
        {"[{\"score\": 1, \"date\": \"2024-01-05;999 2024-01-01\"}]", {}, 1},
    };
    // This form translates between the JSON list on disk and the map the store works with, where
    // the whole board is one string under "entries".
    const vt::Prefs::TextForm form = LocalLeaderboard::StoredForm();
    for (const Case& c : cases) {
        std::string error;
        auto map = form.parse(c.text, &error, nullptr);
        ASSERT_TRUE(map) << c.text << ": " << error;
        size_t unreadable = 0;
        // An empty list may leave the key out, so a missing key is read as an empty string rather
        // than dereferencing the end iterator.
        auto it = map->find("entries");
        const auto entries =
            LocalLeaderboard::Parse(it == map->end() ? std::string() : std::get<std::string>(it->second), &unreadable);
        EXPECT_EQ(Scores(entries), c.scores) << c.text;
        EXPECT_EQ(unreadable, c.unreadable) << c.text;
    }
    // Here the text as a whole is refused: nothing at all, a list cut short, two values in a row,
    // a value that is no list, a missing comma. That differs from the cases above, where the text
    // parses and just single records are counted as unreadable. A refusal must also give a reason.
    for (const char* damaged : {"", "[", "[{\"score\": 1, \"date\": \"2024-01-05\"}", "[] []", "\"entries\"",
                                "[{\"score\": 1 \"date\": \"2024-01-05\"}]"}) {
        std::string error;
        EXPECT_FALSE(form.parse(damaged, &error, nullptr)) << damaged;
        EXPECT_FALSE(error.empty()) << damaged;
    }
    // What is written reads back the same.
    std::string text;
    form.serialise(text, {{"entries", std::string("900 2023-12-31;15 2024-02-29")}});
    EXPECT_EQ(text.front(), '[');
    // Passes no error string, so parse has to work without a place to put its message.
    auto back = form.parse(text, nullptr, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(LocalLeaderboard::Parse(std::get<std::string>(back->at("entries"))),
              (std::vector<LocalLeaderboard::Entry>{{900, "2023-12-31"}, {15, "2024-02-29"}}));
}

// A board an earlier build stored (pairs in a string of an object) keeps every place, and is
// saved anew as a list at the first frame's end, once.
TEST(LocalLeaderboardTest, AnEarlierBuildsBoardKeepsEveryPlaceAndIsSavedAsAList) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-board-old-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; afterwards
    // `tmpl` holds the name of the folder it created.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(tmpl) / "leaderboard.json";
    const std::string pairs =
        "980 2023-01-01;870 2023-02-02;760 2023-03-03;650 2023-04-04;540 2023-05-05;430 2023-06-06;"
        "320 2023-07-07;210 2023-08-08;100 2023-09-09;50 2023-10-10";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // store opens it.
    std::ofstream(file) << "{\n  \"entries\": \"" << pairs << "\"\n}\n";
    const std::vector<LocalLeaderboard::Entry> all = LocalLeaderboard::Parse(pairs);
    // The sample fills the board exactly, so one place lost in the conversion cannot be hidden by
    // a spare one.
    ASSERT_EQ(all.size(), LocalLeaderboard::kKept);
    std::ostringstream warnings;
    {
        vt::Prefs store = vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm());
        // The merge rule is in place before the save, so this also checks that merging with the
        // old-style file neither drops nor doubles a place.
        LocalLeaderboard::UseMergeRule(store);
        BoardRig rig(&store);
        EXPECT_EQ(rig.board->Entries(), all);
        // No score has been reported, so a file that now starts with a list cannot be the result
        // of a changed board.
        store.EndFrame();
        store.Flush();
    }
    // Reads the whole file byte for byte; the text is compared again after the second opening.
    const std::string saved = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(saved.front(), '[') << saved;
    {
        // The second opening finds the list form, and an unchanged board must leave the text
        // exactly as it was.
        vt::Prefs store = vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm());
        BoardRig rig(&store);
        EXPECT_EQ(rig.board->Entries(), all);
        store.EndFrame();
        store.Flush();
    }
    std::ifstream again(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), saved) << "saved once, then as it was";
    EXPECT_EQ(warnings.str(), "");
    std::filesystem::remove_all(tmpl);
}

// ---- The link opener's check ---------------------------------------------------------------

// A save of the board keeps the best ten of what another copy stored and of this copy's own.
TEST(LocalLeaderboardTest, ASaveKeepsThePlacesAnotherCopyStored) {
    const char* dir = "vantrel-board-merge-XXXXXX";
    std::string tmpl = (std::filesystem::temp_directory_path() / dir).string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(tmpl) / "leaderboard.json";
    // `stored` is what the file holds at first, `mine` what this copy then sets. Equal scores on
    // different dates share one place, as the third case shows. The last case joins two unsorted
    // halves of six into the scores 12 to 1 and cuts them to ten, so 2 and 1 fall away.
    struct Case {
        const char* stored;
        const char* mine;
        std::vector<int64_t> expected;
    } cases[] = {
        {"90 2024-01-01;10 2024-01-01", "50 2024-01-02", {90, 50, 10}},
        {"", "50 2024-01-02", {50}},
        {"50 2024-01-01", "50 2024-01-02", {50}},
        {"11 2024-01-01;10 2024-01-01;9 2024-01-01;8 2024-01-01;7 2024-01-01;6 2024-01-01",
         "5 2024-01-01;4 2024-01-01;3 2024-01-01;2 2024-01-01;1 2024-01-01;12 2024-01-01",
         {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}},
    };
    for (const Case& c : cases) {
        {
            // Each case writes the file anew through the stored form, so nothing is left over from
            // the case before.
            std::string text;
            LocalLeaderboard::StoredForm().serialise(text, {{"entries", std::string(c.stored)}});
            std::ofstream(file) << text;
        }
        std::ostringstream warnings;
        {
            vt::Prefs store = vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm());
            LocalLeaderboard::UseMergeRule(store);
            // Sets the text directly, without a board, so the result depends on the store and its
            // merge rule alone. Without merging, the first case would lose its 90 and 10. The
            // block then ends, so the save is done before the file is opened again below.
            store.SetString("entries", c.mine);
        }
        EXPECT_EQ(Scores(LocalLeaderboard::Parse(
                      vt::Prefs::OpenFile(file, warnings, "the leaderboard", LocalLeaderboard::StoredForm())
                          .GetString("entries"))),
                  c.expected)
            << c.stored << " + " << c.mine;
        EXPECT_EQ(warnings.str(), "");
    }
    std::filesystem::remove_all(tmpl);
}

TEST(UrlOpenerTest, TheSchemeIsReadAsTheStandardSaysAndLowerCased) {
    // A scheme starts with a letter and continues with letters, digits, plus, dot or hyphen up to
    // the colon. Whatever breaks that, such as a leading digit, space or hyphen, an underscore or
    // no colon at all, gives an empty scheme. No slashes are needed, as the mailto case shows.
    struct Case {
        const char* url;
        const char* scheme;
    } cases[] = {
        {"https://vantrel.example.org/", "https"}, {"HTTP://X", "http"},  {"fb://page/1", "fb"},
        {"a+b.c-d:x", "a+b.c-d"},                   {"mailto:x@y", "mailto"}, {"vantrel.example.org", ""},
        {":nothing", ""},                            {"1http://x", ""},      {"a_b://x", ""},
        {"-x://y", ""},                              {" https://x", ""},     {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(vt::UrlScheme(c.url), c.scheme) << c.url;
}

TEST(UrlOpenerTest, OnlyAllowedSchemesWithoutControlCharactersAreOpened) {
    std::ostringstream warnings;
    // The list is spelled out here instead of taken from the game's settings, so a change there
    // does not alter what this test checks.
    vt::posix::SystemUrlOpener opener({"http", "https", "fb", "twitter", "instagram"}, warnings);
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        {"https://vantrel.example.org/privacy", true},
        {"HTTPS://vantrel.example.org/", true},
        {"http://vantrel.example.org/", true},
        {"fb://page/104857600000001", true},
        {"twitter://user?id=1048576001", true},
        {"instagram://user?username=vantrelgame", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"vantrel.example.org", false},
        {"--help", false},
        {"-https://x", false},
        {"", false},
        {"https://a\nb", false},
        {"https://a\rb", false},
        {"https://a\tb", false},
        {std::string("https://a\0b", 11), false},
        {"https://a\x1b[2Jb", false},
        {"https://a\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(opener.Allowed(c.url), c.allowed) << c.url;
    EXPECT_EQ(warnings.str(), "");  // checking warns about nothing
}

}  // namespace
}  // namespace Vantrel
