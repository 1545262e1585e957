// One hash of everything a drawn game shows and traces: every frame's draw list (vertices,
// indices, commands) and trace lines, for the perfect bot's game at a level up to a time.
// The headless trace covers the rules only (particles, tweens and clips that only show stand
// still there); comparing this figure before and after a change of the frame's code shows
// that a drawn game plays and looks the same to the bit.
//   build-release/draw_hash [level] [seconds]
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Play.h"

namespace {

uint64_t g_hash = 1469598103934665603ull;  // FNV-1a

void Mix(const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        g_hash ^= b[i];
        g_hash *= 1099511628211ull;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 25;
    const double until = argc > 2 ? std::atof(argv[2]) : 60;
    bench::Play p(level);
    vt::SetTraceSink([](const vt::TraceLine& line) { Mix(line.Members().data(), line.Members().size()); });
    int frames = 0;
    while (p.Now() < until) {
        p.Logic();
        p.Draw();
        ++frames;
        // Field by field: the structs' padding holds nothing of the frame.
        for (const vt::Vertex& v : p.list.vertices) {
            Mix(&v.position, sizeof v.position);
            Mix(&v.color, sizeof v.color);
            Mix(&v.uv, sizeof v.uv);
        }
        Mix(p.list.indices.data(), p.list.indices.size() * sizeof p.list.indices[0]);
        for (const vt::DrawCommand& c : p.list.commands) {
            Mix(&c.texture, sizeof c.texture);
            Mix(&c.blend, sizeof c.blend);
            Mix(&c.clipped, sizeof c.clipped);
            if (c.clipped) Mix(&c.clip, sizeof c.clip);
            Mix(&c.firstIndex, sizeof c.firstIndex);
            Mix(&c.indexCount, sizeof c.indexCount);
        }
    }
    std::printf("level %d, %d frames to %.0f s: %016llx\n", level, frames, until, (unsigned long long)g_hash);
}
