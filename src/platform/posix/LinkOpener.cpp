#include "platform/posix/LinkOpener.h"

#include "platform/core/Url.h"

#include <algorithm>
#include <ostream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;

namespace vt::posix {

SystemUrlOpener::SystemUrlOpener(std::vector<std::string> allowedSchemes, std::ostream& warnings)
    : allowed_(std::move(allowedSchemes)), warnings_(warnings) {}

bool SystemUrlOpener::Allowed(std::string_view url) const {
    // Control characters have no place in an address and could confuse the opener.
    if (std::any_of(url.begin(), url.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; })) return false;
    std::string scheme = UrlScheme(url);
    return !scheme.empty() && std::find(allowed_.begin(), allowed_.end(), scheme) != allowed_.end();
}

void SystemUrlOpener::Open(std::string_view url) {
    if (!Allowed(url)) {
        warnings_ << "vantrel: not opening '" << std::string(url.substr(0, 80)) << "': not a web address or a known app link\n";
        return;
    }
    std::string arg(url);
    char* argv[] = {opener.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's chatter (and an app link nobody handles) stays off the game's terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ) == 0) {
        // Reaped without waiting for the browser: the opener itself returns at once.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace vt::posix
