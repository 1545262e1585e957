// The settings of the outside services, in one place: the ad units and the mediated
// network's key, the leaderboard identifiers, and every address the game opens or sends (the
// maker's pages, the store page). A platform build with real SDKs replaces these values; the
// desktop's house network and local leaderboard take them as they are. Each has the form the
// services expect (tests/content/ServiceSettingsTest.cpp checks them).
#pragma once

namespace Vantrel::content::services {

// The rewarded-video unit and the unit that configures the SDK (32 lowercase hex digits).
inline constexpr const char* kRewardAndroid = "5b1d0e8c3a7f4e2d9c6b8a1f0e3d2c4b";
inline constexpr const char* kRewardIos = "8e2f4a6c1b3d5e7f9a0c2e4b6d8f1a3c";
inline constexpr const char* kConfigAdUnitAndroid = "0c9e8d7b6a5f4e3d2c1b0a9f8e7d6c5b";
inline constexpr const char* kConfigAdUnitIos = "3a5c7e9b1d2f4a6c8e0b2d4f6a8c1e3b";
// The house network reads no key; a real build puts its network's key here (86 characters of
// letters, digits, '-' and '_').
inline constexpr const char* kNetworkName = "house";
inline constexpr const char* kNetworkKey =
    "vantrel-house-network-key_000000000000000000000000000000000000000000000000000000000000";
// The games service's leaderboard (18 characters) and the reverse-domain one (35).
inline constexpr const char* kLeaderboardAndroid = "CgkIvantrel0EAIQAQ";
inline constexpr const char* kLeaderboardIos = "com.vantrel.arcade.board.highscores";

// The maker's pages. An app link opens the installed app where the platform has apps that
// answer them (a phone); everywhere else, and as the fallback, the page's web address opens.
inline constexpr const char* kFacebookPageId = "104729586310527";  // 15 digits
inline constexpr const char* kTwitterUserId = "1048576001";        // 10 digits
inline constexpr const char* kInstagramUser = "vantrelgame";
inline constexpr const char* kFacebookAppLinkPrefix = "fb://page/";
inline constexpr const char* kTwitterAppLinkPrefix = "twitter://user?id=";
inline constexpr const char* kInstagramAppLinkPrefix = "instagram://user?username=";
inline constexpr const char* kFacebookWeb = "https://www.facebook.com/vantrelgame";
inline constexpr const char* kTwitterWeb = "https://twitter.com/vantrelgame";
inline constexpr const char* kInstagramWeb = "https://www.instagram.com/vantrelgame/";
inline constexpr const char* kWebsite = "https://vantrel.example.org/";
inline constexpr const char* kPrivacy = "https://vantrel.example.org/privacy";
// The game's store page: where "rate us" goes (a rating is left there) and the link at the end
// of the share message, so a friend can install from it.
inline constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=com.vantrel.arcade";
// The only kinds of address the game opens: the web, and the three apps' links.
inline constexpr const char* kAllowedSchemes[] = {"http", "https", "fb", "twitter", "instagram"};

}  // namespace Vantrel::content::services
