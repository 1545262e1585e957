// A digest of the draw lists the bot's game builds, frame by frame: for checking that a change
// to the draw list's build (a faster path, a cache) leaves every list as it was. Positions,
// texture coordinates, colours, indices and commands all go in; a zero of either sign counts
// as the same zero. Prints one line per level: the digest of all frames, and the first frame
// whose list differs from a digest file given as the third argument (as written before with
// the second argument `write`).
//   build-release/drawlist_digest [frames] [write FILE | check FILE]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Play.h"

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Float(float f) {
        f += 0.0f;  // -0 becomes +0
        Bytes(&f, sizeof f);
    }
    void Int(int64_t v) { Bytes(&v, sizeof v); }
};

uint64_t ListDigest(const vt::DrawList& list) {
    Digest d;
    d.Int(int64_t(list.vertices.size()));
    for (const vt::Vertex& v : list.vertices) {
        d.Float(v.position.x);
        d.Float(v.position.y);
        d.Float(v.uv.x);
        d.Float(v.uv.y);
        d.Bytes(&v.color, sizeof v.color);
    }
    d.Int(int64_t(list.indices.size()));
    d.Bytes(list.indices.data(), list.indices.size() * sizeof(int));
    d.Int(int64_t(list.commands.size()));
    for (const vt::DrawCommand& c : list.commands) {
        d.Int(c.texture);
        d.Int(int(c.blend));
        d.Int(c.clipped);
        if (c.clipped) {
            d.Int(c.clip.x);
            d.Int(c.clip.y);
            d.Int(c.clip.w);
            d.Int(c.clip.h);
        }
        d.Int(c.firstIndex);
        d.Int(c.indexCount);
    }
    return d.h;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3600;
    const bool write = argc > 3 && std::strcmp(argv[2], "write") == 0;
    const bool check = argc > 3 && std::strcmp(argv[2], "check") == 0;
    std::vector<uint64_t> expected;
    if (check) {
        FILE* f = std::fopen(argv[3], "r");
        if (!f) {
            std::fprintf(stderr, "error: cannot read %s\n", argv[3]);
            return 2;
        }
        unsigned long long v;
        while (std::fscanf(f, "%llx", &v) == 1) expected.push_back(v);
        std::fclose(f);
    }
    FILE* out = write ? std::fopen(argv[3], "w") : nullptr;
    if (write && !out) {
        std::fprintf(stderr, "error: cannot write %s\n", argv[3]);
        return 2;
    }
    size_t at = 0;
    bool same = true;
    for (int level : {1, 25, 1000}) {
        bench::Play p(level);
        Digest all;
        int firstDiff = -1;
        for (int i = 0; i < frames; ++i) {
            p.Logic();
            p.Draw();
            const uint64_t h = ListDigest(p.list);
            all.Int(int64_t(h));
            if (out) std::fprintf(out, "%016llx\n", static_cast<unsigned long long>(h));
            if (check && firstDiff < 0 && (at >= expected.size() || expected[at] != h)) firstDiff = i;
            ++at;
        }
        std::printf("level %4d, %d frames: digest %016llx", level, frames, static_cast<unsigned long long>(all.h));
        if (check) std::printf(firstDiff < 0 ? ", every frame as before" : ", differs from frame %d on", firstDiff);
        std::printf("\n");
        same = same && firstDiff < 0;
    }
    if (out) std::fclose(out);
    return check && !same ? 1 : 0;
}
