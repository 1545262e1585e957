// The desktop's OpenHttpClient: the client itself lives in the module vantrel-net.so
// (platform/services/HttpDesktop.cpp), opened at the first request for one.
#include <memory>
#include <string>

#include "platform/posix/Module.h"
#include "platform/services/Http.h"

namespace vt {

std::unique_ptr<IHttp> OpenHttpClient(const std::string& base, std::string* error) {
    HttpBase parsed;
    if (!ParseHttpBase(base, parsed, error)) return nullptr;
    std::string why;
    using Open = IHttp* (*)(const HttpBase*);
    auto open = reinterpret_cast<Open>(posix::ModuleSymbol("vantrel-net.so", "vantrel_net_open", &why));
    if (!open) {
        if (error) *error = "no HTTP client: " + why;
        return nullptr;
    }
    return std::unique_ptr<IHttp>(open(&parsed));
}

}  // namespace vt
