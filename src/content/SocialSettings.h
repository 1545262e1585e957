// The maker's pages and the store link that the social buttons and the share message use.
// They are placeholders in the right form until the maker's real pages exist: swap them here,
// nowhere else.
#pragma once
#include "services/SocialManager.h"

namespace Vantrel::content {

inline SocialManager::Links SocialLinks() {
    return {
        // The Facebook app opens a page by its numeric id (15 digits).
        "104729586310527",
        "https://www.facebook.com/vantrelgame",
        "https://twitter.com/vantrelgame",
        "https://www.instagram.com/vantrelgame/",
        // The share message ends with the store page, so a friend can install from the message.
        "https://play.google.com/store/apps/details?id=com.vantrel.arcade",
    };
}

}  // namespace Vantrel::content
