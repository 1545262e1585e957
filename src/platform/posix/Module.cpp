#include "platform/posix/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#ifndef VANTREL_MODULE_DIR
#define VANTREL_MODULE_DIR "."
#endif

namespace vt::posix {

namespace {

// The executable's own folder, read from the kernel (not argv[0], which the caller chooses).
std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, size_t(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::vector<std::string> Folders() {
    const std::string here = ExecutableFolder();
    if (here.empty()) return {};
    std::vector<std::string> folders{here};
    const std::string installed = VANTREL_MODULE_DIR;
    if (installed != "." && !installed.empty()) folders.push_back(here + "/" + installed);
    return folders;
}

}  // namespace

std::string ModuleFolders() {
    std::string list;
    for (const std::string& f : Folders()) list += (list.empty() ? "" : ", ") + f;
    return list;
}

void* ModuleSymbol(const char* file, const char* symbol, std::string* error) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::vector<std::string> folders = Folders();
    if (folders.empty()) {
        if (error) *error = std::string("cannot find the module ") + file + ": the executable's folder is unknown";
        return nullptr;
    }
    std::string failed;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + file;
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Functions bound at their first call: binding SDL's fifty libraries' every function
        // now costs a third more of the loading. (Its data is bound here; the tests open both
        // modules and call through them.)
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            failed = std::string("cannot load the module ") + path + ": " + (why ? why : "unknown error");
            break;
        }
        ::dlerror();
        void* address = ::dlsym(handle, symbol);
        if (!address) {
            failed = std::string("the module ") + path + " has no " + symbol;
            break;
        }
        return address;
    }
    if (error)
        *error = !failed.empty() ? failed
                                 : std::string("the module ") + file + " is missing (looked in " + ModuleFolders() + ")";
    return nullptr;
}

}  // namespace vt::posix
