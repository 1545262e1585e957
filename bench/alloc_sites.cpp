// Where the heap is still used in play: the perfect bot plays from the scene's first frame
// for SECONDS (the draw list built every frame, as on the browser's path), and every heap
// allocation made inside a frame is recorded with its call stack. Prints each distinct stack
// with how often it allocated, in how many frames and in which first and last, most frequent first. The frames are
// offsets in their objects, for `addr2line -f -C -i -e alloc_sites OFFSET` (which also names
// the inlined ones). With `window`, each frame is also drawn by the window's software renderer
// at its size, painting ahead as the window does, and the allocations of every thread are
// recorded (the painting threads' among them).
//
//     alloc_sites [SECONDS [LEVEL [window]]]      (defaults 120 1)
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/flow/LevelManager.h"
#include "app/Screenshot.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "platform/sdl/RendererBackend.h"
#include "PlayOptions.h"

using namespace Vantrel;

namespace {

constexpr int kDepth = 24;
constexpr int kSites = 4096;

struct Site {
    void* frames[kDepth];
    int depth;
    unsigned long long count, bytes;
    long long firstFrame, lastFrame, framesSeen;
};

// Fixed storage: the recorder itself must not allocate. Every thread records while a frame is
// under way (armed).
Site g_sites[kSites];
int g_siteCount = 0;
std::atomic<bool> g_armed{false};
std::atomic<long long> g_frame{0};
unsigned long long g_dropped = 0;
std::mutex g_lock;  // for the painting threads' allocations meanwhile
thread_local bool t_recording = false;

void Record(std::size_t n) {
    if (!g_armed.load(std::memory_order_relaxed) || t_recording) return;
    t_recording = true;  // backtrace may allocate the first time; never recurse
    std::lock_guard<std::mutex> hold(g_lock);
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    Site* s = nullptr;
    for (int i = 0; i < g_siteCount; ++i)
        if (g_sites[i].depth == depth && std::memcmp(g_sites[i].frames, frames, sizeof(void*) * depth) == 0) {
            s = &g_sites[i];
            break;
        }
    if (!s && g_siteCount < kSites) {
        s = &g_sites[g_siteCount++];
        std::memcpy(s->frames, frames, sizeof(void*) * depth);
        s->depth = depth;
        s->firstFrame = g_frame;
        s->lastFrame = -1;
    }
    if (s) {
        ++s->count;
        s->bytes += n;
        if (s->lastFrame != g_frame) {
            s->lastFrame = g_frame;
            ++s->framesSeen;
        }
    } else {
        ++g_dropped;
    }
    t_recording = false;
}

void* Alloc(std::size_t n) {
    Record(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

// The frame's offset in its object (what addr2line takes) and its exported name, if any.
void PrintFrame(void* addr) {
    Dl_info info;
    if (!dladdr(addr, &info)) {
        std::printf("      %p ?\n", addr);
        return;
    }
    const char* object = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    std::printf("      %s+0x%zx", object ? object + 1 : "?",
                std::size_t(static_cast<char*>(addr) - static_cast<char*>(info.dli_fbase)));
    if (info.dli_sname) {
        int status = 0;
        char* name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::printf(" %s", status == 0 && name ? name : info.dli_sname);
        std::free(name);
    }
    std::printf("\n");
}

}  // namespace

void* operator new(std::size_t n) { return Alloc(n); }
void* operator new[](std::size_t n) { return Alloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120;
    const int level = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool window = argc > 3 && std::strcmp(argv[3], "window") == 0;
    {
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before anything is recorded
    }
    app::GameSession session(bench::PlayOptions(), vt::Prefs(vt::Prefs::Map{{"launched", 1},
                                                                 {"tutorialComplete", 1},
                                                                 {"level", level},
                                                                 {"soundOn", 0},
                                                                 {"vibrateOn", 0}}));
    app::Autoplay bot(app::AutoplayMode::Perfect, 0, *session.scene, session.world);
    vt::SetTraceSink([](const vt::TraceLine&) {});
    vt::SceneRenderer scene;
    scene.TextFont();
    vt::DrawList list;
    session.Build();
    scene.Reserve(session.world, list);  // as the front ends do before their first frame
    // The window's size on a 1280 x 1024 desktop, as the benchmark's window run has it.
    std::string error;
    std::unique_ptr<vt::OffscreenTarget> target = window ? vt::OffscreenTarget::Create(489, 870, &error) : nullptr;
    if (window && !target) {
        std::fprintf(stderr, "alloc_sites: no software renderer: %s\n", error.c_str());
        return 1;
    }
    const vt::RenderMapping mapping = vt::RenderMapping::Letterbox(1080, 1920, 489, 870);
    const int firstLevel = LevelManager::level;
    while (session.world.clock.realtimeSinceStartup < seconds) {
        ++g_frame;
        g_armed = true;
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
        list.Clear();
        scene.Build(session.world, list);
        if (target) {
            target->Draw(list, app::kClearColor, mapping);
            target->Renderer().PaintAhead();  // as the window does after its first frame
        }
        g_armed = window;  // the painting threads' work goes on between frames
    }
    g_armed = false;
    target.reset();
    std::sort(g_sites, g_sites + g_siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    unsigned long long total = 0;
    for (int i = 0; i < g_siteCount; ++i) total += g_sites[i].count;
    std::printf("alloc_sites: %lld frames, %d levels passed, %llu allocations at %d sites (%llu unrecorded)\n",
                g_frame.load(), LevelManager::level - firstLevel, total, g_siteCount, g_dropped);
    for (int i = 0; i < g_siteCount; ++i) {
        const Site& s = g_sites[i];
        std::printf("  %llu allocations (%llu bytes) in %lld frames (the first %lld, the last %lld):\n", s.count, s.bytes,
                    s.framesSeen, s.firstFrame, s.lastFrame);
        for (int d = 1; d < s.depth; ++d) PrintFrame(s.frames[d]);
    }
    vt::SetTraceSink({});
    return 0;
}
