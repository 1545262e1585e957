// Opens web addresses and app links with the desktop's opener (xdg-open), started directly
// with the address as its one argument, never through a shell. Only the schemes it is given
// are opened; anything else is refused with one warning line. An app link that no installed
// program handles fails quietly, so a web fallback can follow.
#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Services.h"

namespace vt::posix {

class SystemUrlOpener final : public IUrlOpener {
public:
    SystemUrlOpener(std::vector<std::string> allowedSchemes, std::ostream& warnings);
    void Open(std::string_view url) override;

    bool Allowed(std::string_view url) const;

    std::string opener = "xdg-open";

private:
    std::vector<std::string> allowed_;
    std::ostream& warnings_;
};

}  // namespace vt::posix
