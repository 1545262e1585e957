// Draws whole frames of draw lists into 32-bit pixel memory (0x00RRGGBB, the layout of SDL's
// RGB888 surfaces and of most window framebuffers): the renderer for machines without a GPU.
// It follows the reference rasteriser's rules (pixel centres, premultiplied bilinear sampling,
// nearest for textures that are not smooth, premultiplied over and additive blending, each
// pixel of a shared edge drawn once) in integer arithmetic, within a byte or two of it.
//
// A frame allocates nothing once every texture it draws has been seen: textures are copied
// premultiplied on first use and kept until they die; the working buffers are kept. With
// PaintAhead, a thread of its own paints and copies every picture not painted yet as soon as
// it exists, so that play neither paints nor copies. A tall
// frame is cut into bands of rows drawn at once on the cores the process may use, each pixel
// by one thread in the list's order, so the picture is the same on any number of cores.
#pragma once
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"

namespace vt {

struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
};

class FrameRasteriser {
public:
    explicit FrameRasteriser(TextureLookup lookup = TextureLookup(&Textures::Find));
    ~FrameRasteriser();
    FrameRasteriser(const FrameRasteriser&) = delete;
    FrameRasteriser& operator=(const FrameRasteriser&) = delete;

    void Clear(const PixelTarget& target, Rgba8 color);
    // Draws the list with its positions mapped to target = list * scale + offset, nothing
    // outside `bounds` (target pixels) touched; with `clear`, the whole target is cleared to
    // it first. Whatever lies under an opaque rectangle covering all of `bounds` (the sky under
    // every frame of play) is neither cleared nor drawn: it could not be seen.
    void Draw(const DrawList& list, const PixelTarget& target, float scale, float offsetX, float offsetY,
              RectI bounds, const Rgba8* clear = nullptr);
    // Starts painting ahead (see above); idempotent. Without threads, nothing.
    void PaintAhead();
    // Whether that thread has pictures left to paint (they are handed over at the next Draw).
    bool PaintingAhead() const;
    // Forgets the copies of textures that no longer exist (Draw does it now and then).
    void PurgeDeadTextures();
    size_t CachedTextureCount() const { return cache_.size(); }
    // Whether textured pixels take the four-channels-at-once path where the processor has one
    // (the default); off, the plain path draws them, to the same bytes. For tests.
    static void UseVectorPath(bool on);
    // Whether hidden layers are skipped (the default); off, every command is drawn over the
    // cleared frame, to the same bytes. For tests.
    static void UseOcclusion(bool on);
    // Whether one-colour triangles are filled a row's covered run at a time, their texture
    // coordinates stepped across it (the default); off, each pixel is tested and its
    // coordinates found on its own. For tests: the two differ by a level at the most.
    static void UseSpans(bool on);

    struct Texels {
        std::vector<uint32_t> argb;  // premultiplied, 0xAARRGGBB
        int width = 0, height = 0;
        bool smooth = true;
        bool opaque = false;  // every texel's alpha 255
        std::weak_ptr<const Texture> source;
    };
    // Where a texture coordinate falls: two neighbouring texels and the share of the second
    // (0..256), or one texel twice for nearest sampling.
    struct Tap {
        int i0, i1;
        uint32_t w;
    };

    // What one command draws with: its texture's copy, its blend and its clip in target pixels.
    struct Pass {
        const Texels* tex;
        BlendMode blend;
        RectI clip;
        int firstIndex, indexCount;
    };

private:
    class Bands;
    class Ahead;
    const Texels* Resolve(TextureId id);
    // The premultiplied copy of a texture's pixels (painted now if they are not).
    static void Copy(const TextureRef& source, Texels& out);
    void DrawBand(int band, int bandCount, int thread);

    TextureLookup lookup_;
    std::unordered_map<TextureId, Texels> cache_;
    std::vector<Vertex> mapped_;
    std::vector<Pass> passes_;
    std::vector<std::vector<Tap>> columns_;  // per thread
    std::vector<std::vector<uint32_t>> texelRows_;  // per thread: texel rows filtered across
    // The frame being drawn, for the bands.
    const DrawList* list_ = nullptr;
    const Vertex* verts_ = nullptr;
    PixelTarget target_;
    RectI bounds_;
    bool clearBands_ = false;  // each band clears its rows to clearColor_ before drawing
    uint32_t clearColor_ = 0;
    std::unique_ptr<Bands> bands_;
    std::unique_ptr<Ahead> ahead_;
    int drawsSincePurge_ = 0;
};

}  // namespace vt
