/*
 * Implements the game's services without a device: each call is stored as a record, passed to the
 * observer if one is set, and, where the service answers, followed by a scripted callback. The
 * ToJson overloads turn records into single-line trace objects. The ads recorder is the one with a
 * real state machine: a load makes a video ready, showing uses it up, and the script then
 * completes or skips it.
 */
#include "platform/services/Recording.h"
#include "platform/core/Function.h"

#include "platform/core/Json.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Trace form
// ---------------------------------------------------------------------------------------

std::string ToJson(const VibrationRecord& r) {
    return R"({"ev":"vibrate","kind":)" + JsonQuote(r.kind) + "}";
}

std::string ToJson(const UrlRecord& r) { return R"({"ev":"url","url":)" + JsonQuote(r.url) + "}"; }

std::string ToJson(const ShareRecord& r) { return R"({"ev":"share","text":)" + JsonQuote(r.text) + "}"; }

std::string ToJson(const LeaderboardRecord& r) {
    switch (r.call) {
        case LeaderboardRecord::Call::SignIn:
            return std::string(R"({"ev":"leaderboard","call":"sign_in","ok":)") +
                   (r.ok ? "true" : "false") + "}";
        case LeaderboardRecord::Call::ShowLeaderboard:
            return R"({"ev":"leaderboard","call":"show"})";
        // A score report leaves the switch for the form below, which has a "score" key and no
        // "call" key.
        case LeaderboardRecord::Call::ReportScore: break;
    }
    return R"({"ev":"leaderboard","score":)" + std::to_string(r.score) + "}";
}

std::string ToJson(const AnalyticsRecord& r) {
    // Design events carry no status or score in the trace, whatever the record's fields hold.
    if (r.kind == AnalyticsRecord::Kind::Design)
        return R"({"ev":"analytics","kind":"design","id":)" + JsonQuote(r.id) + "}";
    std::string out = R"({"ev":"analytics","kind":"progression","status":")";
    out += ToString(r.status);
    out += R"(","id":)" + JsonQuote(r.id);
    // Tests whether a score is present, not its value, so a score of 0 is still written.
    if (r.score) out += R"(,"score":)" + std::to_string(*r.score);
    out += "}";
    return out;
}

std::string ToJson(const AdsRecord& r) {
    using W = AdsRecord::What;
    const char* name = "initialize";
    // Only the two outcomes that can go either way, "loaded" and "consent", write their ok flag;
    // for the rest it means nothing.
    bool withOk = false;
    switch (r.what) {
        case W::Initialize: name = "initialize"; break;
        case W::LoadRewarded: name = "load_rewarded"; break;
        case W::ShowRewarded: name = "show_rewarded"; break;
        case W::ShowConsentDialog: name = "show_consent_dialog"; break;
        case W::Initialized: name = "initialized"; break;
        case W::Loaded: name = "loaded"; withOk = true; break;
        case W::Reward: name = "reward"; break;
        case W::Closed: name = "closed"; break;
        case W::Consent: name = "consent"; withOk = true; break;
    }
    std::string out = std::string(R"({"ev":"ads","what":")") + name + "\"";
    if (withOk) out += std::string(R"(,"ok":)") + (r.ok ? "true" : "false");
    out += "}";
    return out;
}

// ---------------------------------------------------------------------------------------
// Recording implementations
// ---------------------------------------------------------------------------------------

void RecordingVibration::Vibrate(std::string_view kind) {
    records.push_back({std::string(kind)});
    // The observer gets the stored record by reference. The window overwrites old records once
    // full, so an observer that needs one later should copy it.
    if (observer) observer(records.back());
}

void RecordingUrlOpener::Open(std::string_view url) {
    records.push_back({std::string(url)});
    if (observer) observer(records.back());
}

void RecordingShare::Share(std::string_view text) {
    records.push_back({std::string(text)});
    if (observer) observer(records.back());
}

void RecordingLeaderboard::Add(LeaderboardRecord r) {
    records.push_back(r);
    if (observer) observer(r);
}

void RecordingLeaderboard::SignIn(vt::Function<void(bool ok)> done) {
    // Set before the observer and the callback run, so IsSignedIn() already agrees with the answer
    // they receive. A failed attempt also ends an earlier sign-in.
    signedIn_ = signInResult_;
    Add({LeaderboardRecord::Call::SignIn, 0, signedIn_});
    if (done) done(signedIn_);
}

void RecordingLeaderboard::ReportScore(int64_t score) {
    // The false is only a filler: `ok` has meaning for sign-in alone.
    Add({LeaderboardRecord::Call::ReportScore, score, false});
}

void RecordingLeaderboard::ShowLeaderboard() {
    Add({LeaderboardRecord::Call::ShowLeaderboard, 0, false});
}

void RecordingAnalytics::Add(AnalyticsRecord r) {
    records.push_back(r);
    if (observer) observer(records.back());
}

void RecordingAnalytics::Progression(ProgressionStatus status, std::string id,
                                     std::optional<int> score) {
    Add({AnalyticsRecord::Kind::Progression, status, std::move(id), score});
}

void RecordingAnalytics::Design(std::string id) {
    // Start and the empty score are fillers, but record equality compares them too, so an expected
    // record must hold the same values.
    Add({AnalyticsRecord::Kind::Design, ProgressionStatus::Start, std::move(id), std::nullopt});
}

// Every state change happens before the callback it triggers, so a callback that asks
// for the next video (as the game does on close) sees a consistent SDK.

void RecordingAds::Add(AdsRecord::What what, bool ok) {
    records.push_back({what, ok});
    if (observer) observer(records.back());
}

// The request is recorded before its notification, so the trace reads as question, then answer.
void RecordingAds::Initialize() {
    Add(AdsRecord::What::Initialize);
    Add(AdsRecord::What::Initialized);
    if (onInitialized) onInitialized();
}

void RecordingAds::LoadRewarded() {
    Add(AdsRecord::What::LoadRewarded);
    switch (loadMode_) {
        case LoadMode::Succeed: DeliverLoad(true); break;
        case LoadMode::Fail: DeliverLoad(false); break;
        // Only counted here; no Loaded record or callback follows until FinishLoad is called.
        case LoadMode::Manual: ++pendingLoads_; break;
    }
}

void RecordingAds::DeliverLoad(bool ok) {
    // A failed load does not clear the flag, so a video that was already loaded stays ready.
    if (ok) ready_ = true;
    Add(AdsRecord::What::Loaded, ok);
    if (onLoaded) onLoaded(ok);
}

bool RecordingAds::FinishLoad(bool ok) {
    if (pendingLoads_ == 0) return false;
    // Counted down before the callback, so a callback that asks for another load adds to a correct
    // count.
    --pendingLoads_;
    DeliverLoad(ok);
    return true;
}

void RecordingAds::ShowRewarded() {
    Add(AdsRecord::What::ShowRewarded);
    // The request has been recorded by now, so the trace also shows attempts that start nothing. A
    // second request during a video leaves the loaded one ready.
    if (!ready_ || showing_) return;  // nothing loaded: the SDK shows nothing
    // One load pays for one showing; another LoadRewarded has to succeed before the next.
    ready_ = false;
    showing_ = true;
}

// Reports the reward first and the close second. IsShowing() is still true while onReward runs and
// false by the time onClosed does.
bool RecordingAds::CompleteRewarded() {
    if (!showing_) return false;
    Add(AdsRecord::What::Reward);
    if (onReward) onReward();
    showing_ = false;
    Add(AdsRecord::What::Closed);
    if (onClosed) onClosed();
    return true;
}

bool RecordingAds::SkipRewarded() {
    if (!showing_) return false;
    // Cleared before onClosed, so a callback that shows the next loaded video is not turned away
    // by the check in ShowRewarded.
    showing_ = false;
    Add(AdsRecord::What::Closed);
    if (onClosed) onClosed();
    return true;
}

// Records the request and the configured answer before calling back, so the observer sees both
// ahead of the game's reaction.
void RecordingAds::ShowConsentDialog() {
    Add(AdsRecord::What::ShowConsentDialog);
    Add(AdsRecord::What::Consent, consentAnswer_);
    if (onConsent) onConsent(consentAnswer_);
}

}  // namespace vt
