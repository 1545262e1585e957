// What the game asks of the outside world, in a browser: links open in a new tab that cannot
// reach back to the game (noopener), sharing goes through the system share sheet where the
// browser has one (navigator.share) and to the clipboard elsewhere, vibration through
// navigator.vibrate where the device supports it.
#pragma once
#include <string_view>

namespace vt::web {

void OpenLink(std::string_view url);
// `text` is the message, `url` an optional link sent with it.
void Share(std::string_view text, std::string_view url = {});
void Vibrate(int milliseconds);

}  // namespace vt::web
