// Proves the LeakSanitizer suppressions (scripts/lsan-suppressions.txt) are narrow: run under
// them, a leak in our own code still fails the process, and a leak made inside a listed system
// library (D-Bus) does not. Built and run by ctest only in the sanitizer build.
//
//     vantrel_leak_canary ours     leaks from our code: LeakSanitizer must fail the run
//     vantrel_leak_canary system   leaks from inside libdbus-1: the run must pass
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

namespace {

void* volatile sink = nullptr;

__attribute__((noinline)) void LeakOurs() {
    char* p = new char[200];
    std::memset(p, 1, 200);
    sink = p;
    sink = nullptr;  // the only pointer is gone: a leak
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "ours") == 0) {
        LeakOurs();
        return 0;
    }
    if (std::strcmp(mode, "system") == 0) {
        void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW);
        if (!dbus) {
            std::printf("libdbus-1 is not installed: nothing to check\n");
            return 0;
        }
        // A message made and dropped: its memory is allocated deep inside libdbus-1.
        using NewSignal = void* (*)(const char* path, const char* iface, const char* name);
        auto newSignal = reinterpret_cast<NewSignal>(dlsym(dbus, "dbus_message_new_signal"));
        if (!newSignal) return 3;
        sink = newSignal("/org/example/Canary", "org.example.Canary", "Leaked");
        if (!sink) return 3;
        sink = nullptr;  // leaked from inside libdbus-1, as SDL's D-Bus use does
        return 0;        // the library stays loaded, so its frames can be named
    }
    std::fprintf(stderr, "usage: vantrel_leak_canary ours|system\n");
    return 2;
}
