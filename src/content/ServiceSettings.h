// The settings of the outside services, in one place: the ad units and the mediated
// network's key, the leaderboard identifiers and the maker's page addresses. A platform
// build with real SDKs replaces these values; the desktop's house network and local
// leaderboard take them as they are.
#pragma once

namespace Vantrel::content::services {

// The rewarded-video unit and the unit that configures the SDK (32 lowercase hex digits).
inline constexpr const char* kRewardAndroid = "5b1d0e8c3a7f4e2d9c6b8a1f0e3d2c4b";
inline constexpr const char* kRewardIos = "8e2f4a6c1b3d5e7f9a0c2e4b6d8f1a3c";
inline constexpr const char* kConfigAdUnitAndroid = "0c9e8d7b6a5f4e3d2c1b0a9f8e7d6c5b";
inline constexpr const char* kConfigAdUnitIos = "3a5c7e9b1d2f4a6c8e0b2d4f6a8c1e3b";
// The house network reads no key; a real build puts its network's 86-character key here.
inline constexpr const char* kNetworkName = "house";
inline constexpr const char* kNetworkKey =
    "vantrel-house-network-key-0000000000000000000000000000000000000000000000000000000000";
inline constexpr const char* kLeaderboardAndroid = "CgkIvantrel0EAIQAQ";
inline constexpr const char* kLeaderboardIos = "com.vantrel.game.leaderboard.highest";

// The maker's pages. App links first try the installed app; the web addresses are the
// fallbacks and what a desktop opens.
inline constexpr const char* kFacebookPageId = "104857600000001";
inline constexpr const char* kTwitterUserId = "1048576001";
inline constexpr const char* kInstagramUser = "vantrelgame";
inline constexpr const char* kFacebookAppLinkPrefix = "fb://page/";
inline constexpr const char* kTwitterAppLinkPrefix = "twitter://user?id=";
inline constexpr const char* kInstagramAppLinkPrefix = "instagram://user?username=";
inline constexpr const char* kWebsite = "https://vantrel.example.org/";
inline constexpr const char* kPrivacy = "https://vantrel.example.org/privacy";
// Where "rate us" goes: the game's store page, which is where a rating is left.
inline constexpr const char* kStorePage = "https://vantrel.example.org/store";
// The only kinds of address the game opens: the web, and the three apps' links.
inline constexpr const char* kAllowedSchemes[] = {"http", "https", "fb", "twitter", "instagram"};

}  // namespace Vantrel::content::services
