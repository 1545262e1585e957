/*
 * Drives the recording services and checks what they keep, what they forward and how their records
 * read as JSON trace lines. Calls go in through the service interfaces or the recorders
 * themselves, land as records in a window of limited size and are passed to an observer when one
 * is set. The ads tests add callbacks that call back into the service: finishing initialisation
 * and closing a video both request the next load. One call can therefore run a whole chain of
 * callbacks before it returns, and the expected logs spell out that order.
 */
#include "platform/services/Services.h"
#include "platform/services/Recording.h"
#include "platform/core/Json.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vt;

// Compares whole strings, so key order and left-out keys count as much as the values. A score is
// written whenever one is set, even 0, while a design event drops its status and score although
// the record here holds both. Likewise "ok" appears for the outcome of a load but not for a show
// request.
TEST(ServicesTest, TraceShapesAreExact) {
    using P = ProgressionStatus;
    struct Case {
        std::string json, expected;
    } cases[] = {
        {ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Progression, P::Start, "Level_1", {}}),
         R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_1"})"},
        {ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Progression, P::Complete, "Level_12", {}}),
         R"({"ev":"analytics","kind":"progression","status":"complete","id":"Level_12"})"},
        {ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Progression, P::Fail, "Level_3", -4}),
         R"({"ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":-4})"},
        {ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Progression, P::Fail, "Level_3", 0}),
         R"({"ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":0})"},
        {ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Design, P::Fail, "tutorial_end", 5}),
         R"({"ev":"analytics","kind":"design","id":"tutorial_end"})"},
        {ToJson(LeaderboardRecord{LeaderboardRecord::Call::ReportScore, 9000000000LL, false}),
         R"({"ev":"leaderboard","score":9000000000})"},
        {ToJson(LeaderboardRecord{LeaderboardRecord::Call::SignIn, 0, false}),
         R"({"ev":"leaderboard","call":"sign_in","ok":false})"},
        {ToJson(VibrationRecord{"break"}), R"({"ev":"vibrate","kind":"break"})"},
        {ToJson(UrlRecord{"https://example.org/a?b=1&c=\"2\""}),
         R"({"ev":"url","url":"https://example.org/a?b=1&c=\"2\""})"},
        {ToJson(ShareRecord{"OMG%21 \"x\""}), R"({"ev":"share","text":"OMG%21 \"x\""})"},
        {ToJson(AdsRecord{AdsRecord::What::Loaded, true}), R"({"ev":"ads","what":"loaded","ok":true})"},
        {ToJson(AdsRecord{AdsRecord::What::ShowRewarded, true}), R"({"ev":"ads","what":"show_rewarded"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.json, c.expected);
}

TEST(ServicesTest, JsonStringsAreEscaped) {
    // The byte 0x7f is escaped too, although JSON would allow it raw, while the two UTF-8 bytes of
    // the accented letter pass through as they are.
    EXPECT_EQ(JsonQuote("a\"b\\c\nd\te\x01\x7f\xc3\xa9"), "\"a\\\"b\\\\c\\nd\\te\\u0001\\u007f\xc3\xa9\"");
    EXPECT_EQ(ToJson(VibrationRecord{"x\"y"}), R"({"ev":"vibrate","kind":"x\"y"})");
    EXPECT_EQ(ToJson(AnalyticsRecord{AnalyticsRecord::Kind::Design, {}, "a\\b", {}}),
              R"({"ev":"analytics","kind":"design","id":"a\\b"})");
}

TEST(ServicesTest, RecordersKeepAndForwardEveryRequestInOrder) {
    RecordingServices rs;
    // The view points into `rs`, so `rs` must outlive it, and observers attached afterwards still
    // see the calls made through it.
    Services s = rs.View();
    std::vector<std::string> trace;
    // The observers share one list because the separate record lists cannot show the order between
    // services.
    rs.vibration.observer = [&](const VibrationRecord& r) { trace.push_back(ToJson(r)); };
    rs.urls.observer = [&](const UrlRecord& r) { trace.push_back(ToJson(r)); };
    rs.analytics.observer = [&](const AnalyticsRecord& r) { trace.push_back(ToJson(r)); };
    rs.leaderboard.observer = [&](const LeaderboardRecord& r) { trace.push_back(ToJson(r)); };
    rs.share.observer = [&](const ShareRecord& r) { trace.push_back(ToJson(r)); };

    s.analytics->Initialize();
    s.analytics->Progression(ProgressionStatus::Start, "Level_3");
    s.vibration->Vibrate("tap");
    s.analytics->Progression(ProgressionStatus::Fail, "Level_3", 17);
    s.urls->Open("https://example.org");
    s.leaderboard->ReportScore(17);
    s.share->Share("hi%20there");
    s.analytics->Design("tutorial_die");

    // Initialize is counted but not recorded: the eight calls above give seven trace lines.
    EXPECT_EQ(rs.analytics.initializeCount, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{
                         R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_3"})",
                         R"({"ev":"vibrate","kind":"tap"})",
                         R"({"ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":17})",
                         R"({"ev":"url","url":"https://example.org"})",
                         R"({"ev":"leaderboard","score":17})",
                         R"({"ev":"share","text":"hi%20there"})",
                         R"({"ev":"analytics","kind":"design","id":"tutorial_die"})",
                     }));
    ASSERT_EQ(rs.analytics.records.size(), 3u);
    EXPECT_EQ(rs.analytics.records[1].score, 17);
    // A progression sent without a score keeps an empty optional, which the trace can tell from a
    // score of 0.
    EXPECT_FALSE(rs.analytics.records[0].score.has_value());
    EXPECT_EQ(rs.vibration.records, std::vector<VibrationRecord>{{"tap"}});
    EXPECT_EQ(rs.urls.records, std::vector<UrlRecord>{{"https://example.org"}});

    // Without observers the lists still fill.
    RecordingVibration quiet;
    // With no observer attached, recording must skip the notification rather than call an empty
    // function.
    quiet.Vibrate("a");
    quiet.Vibrate("b");
    EXPECT_EQ(quiet.records, (std::vector<VibrationRecord>{{"a"}, {"b"}}));
}

// A game that runs for days asks its services for ever: the recorders keep a recent window of
// fixed size in memory, while the observer (the trace) still sees every record.
TEST(ServicesTest, RecordersKeepABoundedRecentWindowAndForwardEveryRecord) {
    RecordingServices rs;
    Services s = rs.View();
    constexpr size_t kWindow = RecordWindow<AnalyticsRecord>::kCapacity;
    // Far past the capacity and not a multiple of it, so the window wraps many times and ends
    // part-way through a round. With a capacity of 4, for example, the total would be 163 and the
    // scores kept 159 to 162.
    const int total = int(kWindow) * 40 + 3;
    int seen = 0, lastSeen = -1;
    rs.analytics.observer = [&](const AnalyticsRecord& r) {
        ++seen;
        // Read without a check because each progression in this test carries a score.
        lastSeen = *r.score;
    };
    for (int i = 0; i < total; ++i) {
        s.analytics->Progression(ProgressionStatus::Fail, "Level_3", i);
        s.leaderboard->ReportScore(i);
        s.vibration->Vibrate("tap");
        s.urls->Open("https://example.org/" + std::to_string(i));
    }
    // A load can leave more than one record, the request and its outcome, so for the ads only the
    // size of the window is checked below.
    for (int i = 0; i < total; ++i) rs.ads.LoadRewarded();
    EXPECT_EQ(seen, total);
    EXPECT_EQ(lastSeen, total - 1);

    ASSERT_EQ(rs.analytics.records.size(), kWindow);
    // Total counts what has been dropped as well, unlike size.
    EXPECT_EQ(rs.analytics.records.Total(), size_t(total));
    // The newest, oldest first.
    EXPECT_EQ(*rs.analytics.records.front().score, total - int(kWindow));
    EXPECT_EQ(*rs.analytics.records.back().score, total - 1);
    // Indexes count from the oldest record kept, not from a storage slot, so 1 is the second
    // oldest.
    EXPECT_EQ(*rs.analytics.records[1].score, total - int(kWindow) + 1);
    EXPECT_EQ(rs.leaderboard.records.size(), kWindow);
    EXPECT_EQ(rs.leaderboard.records.back().score, total - 1);
    EXPECT_EQ(rs.vibration.records.size(), kWindow);
    EXPECT_EQ(rs.urls.records.size(), kWindow);
    EXPECT_EQ(rs.urls.records.back().url, "https://example.org/" + std::to_string(total - 1));
    EXPECT_EQ(rs.ads.records.size(), kWindow);
    int n = 0;
    // Iteration has to follow the same order as indexing, with no gap at the wrap; the count
    // afterwards shows that it visited the full window.
    for (const AnalyticsRecord& r : rs.analytics.records) EXPECT_EQ(*r.score, total - int(kWindow) + n++);
    EXPECT_EQ(n, int(kWindow));
}

TEST(ServicesTest, LeaderboardSignInFollowsConfiguration) {
    for (bool ok : {true, false}) {
        RecordingLeaderboard lb;
        lb.SetSignInResult(ok);
        // Setting the result only prepares the answer; nobody is signed in until SignIn is called.
        EXPECT_FALSE(lb.IsSignedIn());
        // Starts empty, so comparing it with `ok` also proves that the callback ran before SignIn
        // returned, even when the answer is false.
        std::optional<bool> answer;
        lb.SignIn([&](bool r) {
            answer = r;
            EXPECT_EQ(lb.IsSignedIn(), ok) << "state is set before the callback";
        });
        EXPECT_EQ(answer, ok);
        EXPECT_EQ(lb.IsSignedIn(), ok);
        ASSERT_EQ(lb.records.size(), 1u);
        EXPECT_EQ(lb.records[0].call, LeaderboardRecord::Call::SignIn);
        EXPECT_EQ(lb.records[0].ok, ok);
    }
    RecordingLeaderboard lb;
    // Needs no configuration: a recorder signs in successfully by default, and a null callback is
    // simply not called.
    lb.SignIn(nullptr);  // a caller that ignores the result
    EXPECT_TRUE(lb.IsSignedIn());
}

// The game's facade as the ads SDK sees it: it asks for the next video on every close.
class ServicesAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs inside Initialize, so load mode, consent answer and observer have to be set before
        // that call to affect the first load.
        ads.onInitialized = [&] { ads.LoadRewarded(); };
        ads.onLoaded = [&](bool ok) { log.push_back(ok ? "loaded" : "load-failed"); };
        ads.onReward = [&] { log.push_back("reward"); };
        ads.onClosed = [&] {
            // Logged before the reload, since a load may finish at once; the other way round
            // "loaded" would come ahead of "closed".
            log.push_back("closed");
            ads.LoadRewarded();
        };
        ads.onConsent = [&](bool ok) { log.push_back(ok ? "consent" : "no-consent"); };
    }
    RecordingAds ads;
    // Holds callbacks only, not requests, in the order they arrived.
    std::vector<std::string> log;
};

TEST_F(ServicesAdsTest, WatchedVideoRewardsThenClosesAndReloads) {
    // By default a load succeeds immediately, so the video requested by onInitialized is ready
    // when this returns.
    ads.Initialize();
    EXPECT_TRUE(ads.IsRewardedReady());
    ads.ShowRewarded();
    EXPECT_TRUE(ads.IsShowing());
    EXPECT_FALSE(ads.IsRewardedReady()) << "a shown video is used up";
    EXPECT_TRUE(ads.CompleteRewarded());
    EXPECT_FALSE(ads.IsShowing());
    // The reward comes before the close, and the last "loaded" answers the request made by the
    // close callback.
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "reward", "closed", "loaded"}));
    EXPECT_TRUE(ads.IsRewardedReady());
    EXPECT_FALSE(ads.CompleteRewarded()) << "nothing is showing any more";
    // The refused call must not run any callback either.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ServicesAdsTest, SkippedVideoClosesWithoutReward) {
    ads.Initialize();
    ads.ShowRewarded();
    EXPECT_TRUE(ads.SkipRewarded());
    EXPECT_EQ(log, (std::vector<std::string>{"loaded", "closed", "loaded"}));
    // The next video is already loaded by now, but none is showing, so there is nothing to skip.
    EXPECT_FALSE(ads.SkipRewarded());
}

TEST_F(ServicesAdsTest, ShowWithoutALoadedVideoShowsNothing) {
    ads.SetLoadMode(RecordingAds::LoadMode::Fail);
    ads.Initialize();
    EXPECT_FALSE(ads.IsRewardedReady());
    // Ignored without a "closed" callback; one would ask for another load and add a second
    // "load-failed" to the log.
    ads.ShowRewarded();
    EXPECT_FALSE(ads.IsShowing());
    EXPECT_FALSE(ads.CompleteRewarded());
    EXPECT_EQ(log, std::vector<std::string>{"load-failed"});
}

TEST_F(ServicesAdsTest, ManualLoadsWaitForTheScript) {
    ads.SetLoadMode(RecordingAds::LoadMode::Manual);
    ads.Initialize();
    EXPECT_EQ(ads.PendingLoads(), 1);
    EXPECT_FALSE(ads.IsRewardedReady());
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(ads.FinishLoad(false));
    EXPECT_FALSE(ads.IsRewardedReady());
    // A failed load is not retried by itself, so the script asks again; only initialising and
    // closing do so in this fixture.
    ads.LoadRewarded();
    EXPECT_TRUE(ads.FinishLoad(true));
    EXPECT_TRUE(ads.IsRewardedReady());
    EXPECT_FALSE(ads.FinishLoad(true)) << "no load is pending";

    ads.ShowRewarded();
    ads.ShowRewarded();  // a second show while one is up changes nothing
    EXPECT_TRUE(ads.CompleteRewarded());
    EXPECT_EQ(ads.PendingLoads(), 1) << "the close asked for the next video";
    EXPECT_FALSE(ads.IsRewardedReady());
    // Ends at "closed" because the load requested by that callback is still pending in manual
    // mode.
    EXPECT_EQ(log, (std::vector<std::string>{"load-failed", "loaded", "reward", "closed"}));
}

TEST_F(ServicesAdsTest, RecordsRequestsAndNotificationsInOrder) {
    std::vector<std::string> trace;
    // Unlike `log`, this sees requests as well as callbacks. "loaded" directly follows
    // "load_rewarded" because the load finishes inside the request.
    ads.observer = [&](const AdsRecord& r) { trace.push_back(ToJson(r)); };
    ads.SetConsentAnswer(false);
    ads.Initialize();
    ads.ShowConsentDialog();
    ads.ShowRewarded();
    ads.SkipRewarded();
    EXPECT_EQ(trace, (std::vector<std::string>{
                         R"({"ev":"ads","what":"initialize"})",
                         R"({"ev":"ads","what":"initialized"})",
                         R"({"ev":"ads","what":"load_rewarded"})",
                         R"({"ev":"ads","what":"loaded","ok":true})",
                         R"({"ev":"ads","what":"show_consent_dialog"})",
                         R"({"ev":"ads","what":"consent","ok":false})",
                         R"({"ev":"ads","what":"show_rewarded"})",
                         R"({"ev":"ads","what":"closed"})",
                         R"({"ev":"ads","what":"load_rewarded"})",
                         R"({"ev":"ads","what":"loaded","ok":true})",
                     }));
    // Holds only while the run is shorter than the record window; beyond that the oldest records
    // would be dropped.
    EXPECT_EQ(ads.records.size(), trace.size());
    EXPECT_EQ(log.back(), "loaded");
    EXPECT_NE(std::find(log.begin(), log.end(), "no-consent"), log.end());
}
