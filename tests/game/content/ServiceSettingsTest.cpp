// Every id and address of the outside services has the form its service expects: a real SDK
// or store refuses an ad unit, a key or a leaderboard id of the wrong shape.
#include "game/content/ServiceSettings.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace Vantrel::content::services;

TEST(ServiceSettingsTest, EveryIdAndAddressHasItsServicesForm) {
    struct Case {
        const char* name;
        const char* value;
        const char* form;
    };
    const Case cases[] = {
        {"kRewardAndroid", kRewardAndroid, "[0-9a-f]{32}"},
        {"kRewardIos", kRewardIos, "[0-9a-f]{32}"},
        {"kConfigAdUnitAndroid", kConfigAdUnitAndroid, "[0-9a-f]{32}"},
        {"kConfigAdUnitIos", kConfigAdUnitIos, "[0-9a-f]{32}"},
        {"kNetworkKey", kNetworkKey, "[A-Za-z0-9_-]{86}"},
        {"kLeaderboardAndroid", kLeaderboardAndroid, "[A-Za-z0-9_-]{18}"},
        {"kLeaderboardIos", kLeaderboardIos, "(?=.{35}$)[a-z][a-z0-9]*(\\.[a-z][a-z0-9_]*)+"},
        {"kFacebookPageId", kFacebookPageId, "[1-9][0-9]{14}"},
        {"kTwitterUserId", kTwitterUserId, "[1-9][0-9]{9}"},
        {"kInstagramUser", kInstagramUser, "[a-z0-9._]{1,30}"},
        {"kFacebookWeb", kFacebookWeb, "https://www\\.facebook\\.com/[^ ]+"},
        {"kTwitterWeb", kTwitterWeb, "https://twitter\\.com/[^ ]+"},
        {"kInstagramWeb", kInstagramWeb, "https://www\\.instagram\\.com/[^ ]+"},
        {"kWebsite", kWebsite, "https://[^ ]+"},
        {"kPrivacy", kPrivacy, "https://[^ ]+"},
        {"kStorePage", kStorePage, "https://play\\.google\\.com/store/apps/details\\?id=[a-z][a-z0-9_.]+"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_match(std::string(c.value), std::regex(c.form, std::regex::ECMAScript)))
            << c.name << " = \"" << c.value << "\" (" << std::string(c.value).size() << " characters) is not " << c.form;
    // The pages' web addresses name the same account as the app links.
    EXPECT_NE(std::string(kInstagramWeb).find(kInstagramUser), std::string::npos);
}

}  // namespace
