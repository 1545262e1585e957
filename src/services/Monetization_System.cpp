#include "services/Monetization_System.h"

#include "platform/World.h"

namespace Vantrel {

void Monetization_System::Start() {
    // Sign-in first, then the ad SDK; a failed sign-in only silences the score reports.
    if (auto* board = vt::W().services.leaderboard) board->SignIn([](bool) {});
    if (auto* ads = vt::W().services.ads) ads->Initialize();
}

void Monetization_System::Report_Score(int64_t score) {
    if (!instance) return;
    auto* board = vt::W().services.leaderboard;
    if (board && board->IsSignedIn()) board->ReportScore(score);
}

}  // namespace Vantrel
