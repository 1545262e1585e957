#include "platform/render/FrameRasteriser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <span>
#include <unordered_set>

#include "platform/core/Cores.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VT_RASTER_SSE2 1
#endif

namespace vt {

namespace {

// x / 255 rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A source pixel, premultiplied, channels 0..255.
struct Src {
    uint32_t r, g, b, a;
};

inline Src Unpack(uint32_t argb) { return {(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24}; }

// Mixes two packed pixels, `w` of 256 towards `b`, all four channels at once.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0xFF00FF) * iw + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    const uint32_t ag = ((((a >> 8) & 0xFF00FF) * iw + ((b >> 8) & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    return rb | (ag << 8);
}

using Tap = FrameRasteriser::Tap;
// floor() for the range texture coordinates take, without a library call.
inline int Floor(float x) {
    const int i = int(x);
    return float(i) > x ? i - 1 : i;
}
inline Tap Bilinear(float t, int size) {
    const float x = t * float(size) - 0.5f;
    const int i = Floor(x);
    return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), uint32_t((x - float(i)) * 256.0f + 0.5f)};
}
inline int Nearest(float t, int size) { return std::clamp(Floor(t * float(size)), 0, size - 1); }

inline uint32_t Sample(const FrameRasteriser::Texels& tex, const Tap& x, const Tap& y) {
    const uint32_t* r0 = tex.argb.data() + size_t(y.i0) * size_t(tex.width);
    const uint32_t* r1 = tex.argb.data() + size_t(y.i1) * size_t(tex.width);
    const uint32_t a = r0[x.i0], b = r0[x.i1], c = r1[x.i0], d = r1[x.i1];
    if ((a | b | c | d) == 0) return 0;  // clear texels, most of a sprite's corners
    if (a == b && a == c && a == d) return a;
    return Lerp(Lerp(a, b, x.w), Lerp(c, d, x.w), y.w);
}
// A texture coordinate as the taps it reads: two texels and a weight, or one (nearest).
inline Tap TapsOf(const FrameRasteriser::Texels& tex, float t, int size) {
    if (tex.smooth) return Bilinear(t, size);
    const int i = Nearest(t, size);
    return {i, i, 0};
}
inline uint32_t Sample(const FrameRasteriser::Texels& tex, float u, float v) {
    return Sample(tex, TapsOf(tex, u, tex.width), TapsOf(tex, v, tex.height));
}

// The texel times the vertex colour, both premultiplied.
inline Src Modulate(uint32_t texel, const Src& c) {
    const Src t = Unpack(texel);
    if (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) return t;
    return {Div255(t.r * c.r), Div255(t.g * c.g), Div255(t.b * c.b), Div255(t.a * c.a)};
}

inline void Blend(uint32_t& d, const Src& s, BlendMode mode) {
    if (s.a == 0 && s.r == 0 && s.g == 0 && s.b == 0) return;
    const uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
    uint32_t r, g, b;
    if (mode == BlendMode::Alpha) {
        if (s.a == 255) {
            d = (std::min(s.r, 255u) << 16) | (std::min(s.g, 255u) << 8) | std::min(s.b, 255u);
            return;
        }
        const uint32_t k = 255 - s.a;
        r = s.r + Div255(dr * k);
        g = s.g + Div255(dg * k);
        b = s.b + Div255(db * k);
    } else {
        r = s.r + dr;
        g = s.g + dg;
        b = s.b + db;
    }
    d = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

inline Src ColorOf(Rgba8 c) { return {c.r, c.g, c.b, c.a}; }

// Each channel of a packed pixel times k / 255.
inline uint32_t ScalePacked(uint32_t p, uint32_t k) {
    uint32_t rb = (p & 0xFF00FF) * k + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t ag = ((p >> 8) & 0xFF00FF) * k + 0x800080;
    ag = ((ag + ((ag >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    return rb | (ag << 8);
}

// A premultiplied texel (0xAARRGGBB) times a premultiplied colour, then blended into `d`.
inline void BlendTexel(uint32_t& d, uint32_t texel, const Src& c, bool white, bool grey, BlendMode mode) {
    if (texel == 0) return;
    if (!white) {
        if (!grey) {
            Blend(d, Modulate(texel, c), mode);
            return;
        }
        texel = ScalePacked(texel, c.a);  // a fade: every channel by the same share
        if (texel == 0) return;
    }
    if (mode != BlendMode::Alpha) {
        Blend(d, Unpack(texel), mode);
        return;
    }
    const uint32_t sa = texel >> 24;
    d = sa == 255 ? texel & 0xFFFFFF : ScalePacked(d, 255 - sa) + (texel & 0xFFFFFF);
}
inline bool Same(Rgba8 a, Rgba8 b) { return a == b; }

// Taps that always read a texel and its right (or lower) neighbour, with the same result: a
// tap clamped at an edge or a nearest one reads its texel twice, which is that texel with
// either weight. Needs a texture at least two texels across.
[[maybe_unused]] inline Tap Paired(Tap t, int size) {  // the vector paths' alone
    if (t.i1 == t.i0 + 1) return t;
    if (t.i0 + 1 < size) return {t.i0, t.i0 + 1, 0};
    return {t.i0 - 1, t.i0, 256};
}

std::atomic<bool> g_vectorPath{true};
std::atomic<bool> g_occlusion{true};
std::atomic<bool> g_spans{true};

#if VT_RASTER_SSE2
// The same arithmetic as Sample, Modulate and Blend above, the four channels of a pixel at
// once in 16- and 32-bit lanes, to the same bytes: each neighbouring pair of texels is one
// load, and their mix one multiply-add.
struct SimdTint {
    __m128i color;  // premultiplied, b g r a in 16-bit lanes (the texel's byte order)
    bool white;
    bool additive;
};
inline SimdTint TintOf(const Src& c, BlendMode mode) {
    return {_mm_setr_epi16(short(c.b), short(c.g), short(c.r), short(c.a), 0, 0, 0, 0),
            c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255, mode != BlendMode::Alpha};
}
// The weights of the texel and its neighbour, (256 - w, w), in every pair of 16-bit lanes.
inline __m128i Weights(uint32_t w) { return _mm_set1_epi32(int((w << 16) | (256 - w))); }
inline __m128i Div255x16(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
// Texels r0[i], r0[i + 1] over r1[i], r1[i + 1], mixed by `x` across and `wy` down, times
// the tint, blended into `d`.
inline void BlendBilinear(uint32_t& d, const uint32_t* r0, const uint32_t* r1, const Tap& x, __m128i wy, const SimdTint& tint) {
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x.i0));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x.i0));
    if (_mm_cvtsi128_si64(_mm_or_si128(top, bottom)) == 0) return;  // clear texels
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(128), wx = Weights(x.w);
    // Each texel's channels beside its neighbour's: a0 b0 a1 b1 a2 b2 a3 b3.
    __m128i t = _mm_unpacklo_epi8(_mm_unpacklo_epi8(top, _mm_srli_epi64(top, 32)), zero);
    __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi8(bottom, _mm_srli_epi64(bottom, 32)), zero);
    t = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(t, wx), half), 8);
    b = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(b, wx), half), 8);
    __m128i s = _mm_or_si128(t, _mm_slli_epi32(b, 16));
    s = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(s, wy), half), 8);
    s = _mm_packs_epi32(s, s);
    if (!tint.white) s = Div255x16(_mm_mullo_epi16(s, tint.color));
    const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d)), zero);
    __m128i out;
    if (tint.additive) {
        out = _mm_add_epi16(dst, s);
    } else {
        const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)));
        out = _mm_add_epi16(Div255x16(_mm_mullo_epi16(dst, k)), s);
    }
    d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, out))) & 0xFFFFFFu;
}

// Four source pixels, premultiplied, in 16-bit lanes (two in `lo`, two in `hi`), times the
// tint and blended into the four pixels `dst`: BlendBilinear's last steps, four at a time.
inline __m128i TintAndBlend4(__m128i dst, __m128i lo, __m128i hi, const SimdTint& tint, __m128i tint2) {
    const __m128i zero = _mm_setzero_si128();
    if (!tint.white) {
        lo = Div255x16(_mm_mullo_epi16(lo, tint2));
        hi = Div255x16(_mm_mullo_epi16(hi, tint2));
    }
    const __m128i dlo = _mm_unpacklo_epi8(dst, zero), dhi = _mm_unpackhi_epi8(dst, zero);
    if (tint.additive) {
        lo = _mm_add_epi16(dlo, lo);
        hi = _mm_add_epi16(dhi, hi);
    } else {
        const __m128i full = _mm_set1_epi16(255);
        auto alphas = [](__m128i s) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3)); };
        lo = _mm_add_epi16(Div255x16(_mm_mullo_epi16(dlo, _mm_sub_epi16(full, alphas(lo)))), lo);
        hi = _mm_add_epi16(Div255x16(_mm_mullo_epi16(dhi, _mm_sub_epi16(full, alphas(hi)))), hi);
    }
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xFFFFFF));
}
// Four pixels of texels `top` over `bottom` (already mixed across), mixed down by the weights
// (256 - w, w), tinted and blended into `dst`.
inline __m128i MixAndBlend4(__m128i dst, __m128i top, __m128i bottom, __m128i wTop, __m128i wBottom, const SimdTint& tint,
                            __m128i tint2) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    auto mix = [&](__m128i t, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(t, wTop), _mm_mullo_epi16(b, wBottom)), half), 8);
    };
    return TintAndBlend4(dst, mix(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero)),
                         mix(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero)), tint, tint2);
}
// Texel pairs `top` over `bottom` (each a texel and its right neighbour) mixed `wx` across and
// `wy` down: one pixel's four channels in 32-bit lanes, as BlendBilinear mixes them.
inline __m128i Bilinear4x32(__m128i top, __m128i bottom, uint32_t wx, uint32_t wy) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(128);
    const __m128i w = Weights(wx);
    __m128i t = _mm_unpacklo_epi8(_mm_unpacklo_epi8(top, _mm_srli_epi64(top, 32)), zero);
    __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi8(bottom, _mm_srli_epi64(bottom, 32)), zero);
    t = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(t, w), half), 8);
    b = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(b, w), half), 8);
    const __m128i s = _mm_or_si128(t, _mm_slli_epi32(b, 16));
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(s, Weights(wy)), half), 8);
}
// A texel row filtered across: out[k] mixes the texel pair at taps[k] (paired: i1 = i0 + 1),
// Lerp's sums four pixels at a time.
inline void FilterAcross(uint32_t* out, const uint32_t* src, const Tap* taps, int n) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(128);
    auto one = [&](const Tap& t) {
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + t.i0));
        const __m128i across = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_epi64(p, 32)), zero);
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(across, Weights(t.w)), half), 8);
    };
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i ab = _mm_packs_epi32(one(taps[k]), one(taps[k + 1]));
        const __m128i cd = _mm_packs_epi32(one(taps[k + 2]), one(taps[k + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(ab, cd));
    }
    for (; k < n; ++k) out[k] = Lerp(src[taps[k].i0], src[taps[k].i1], taps[k].w);
}
// n pixels of `d`: texels `top` over `bottom` (already mixed across) mixed `w` of 256 down,
// times the tint, blended in; what BlendBilinear makes of the same texels, four at a time.
inline void MixAndBlend(uint32_t* d, const uint32_t* top, const uint32_t* bottom, int n, uint32_t w, const SimdTint& tint) {
    const __m128i wTop = _mm_set1_epi16(short(256 - w)), wBottom = _mm_set1_epi16(short(w));
    const __m128i tint2 = _mm_unpacklo_epi64(tint.color, tint.color);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(t, b), _mm_setzero_si128())) == 0xFFFF) continue;  // clear texels
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), MixAndBlend4(p, t, b, wTop, wBottom, tint, tint2));
    }
    if (x == n) return;
    uint32_t dt[4] = {}, tt[4] = {}, bt[4] = {};
    for (int k = 0; x + k < n; ++k) {
        dt[k] = d[x + k];
        tt[k] = top[x + k];
        bt[k] = bottom[x + k];
    }
    const __m128i out = MixAndBlend4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dt)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(tt)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(bt)), wTop, wBottom, tint, tint2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dt), out);
    for (int k = 0; x + k < n; ++k) d[x + k] = dt[k];
}
#endif

// One colour blended into a run of pixels: the same bytes as Blend on each. A colour that is
// premultiplied (no channel above its alpha) never needs Blend's clamp over, so the sum is
// the texel's: d * (255 - a) / 255 + s, four pixels at a time where the processor has it.
void FillSpan(uint32_t* d, int n, const Src& s, BlendMode mode) {
    if (n <= 0 || (s.a == 0 && s.r == 0 && s.g == 0 && s.b == 0)) return;
    const uint32_t packed = (std::min(s.r, 255u) << 16) | (std::min(s.g, 255u) << 8) | std::min(s.b, 255u);
    if (mode == BlendMode::Alpha && s.a == 255) {
        std::fill_n(d, n, packed);
        return;
    }
    [[maybe_unused]] const bool vector = g_vectorPath.load(std::memory_order_relaxed);
    if (mode == BlendMode::Alpha) {
        if (s.r > s.a || s.g > s.a || s.b > s.a) {
            for (int x = 0; x < n; ++x) Blend(d[x], s, mode);
            return;
        }
        const uint32_t k = 255 - s.a;
        int x = 0;
#if VT_RASTER_SSE2
        if (vector) {
            const __m128i zero = _mm_setzero_si128(), kk = _mm_set1_epi16(short(k)), mask = _mm_set1_epi32(0xFFFFFF);
            const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int(packed)), zero);
            for (; x + 4 <= n; x += 4) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
                const __m128i lo = _mm_add_epi16(Div255x16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), kk)), src);
                const __m128i hi = _mm_add_epi16(Div255x16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), kk)), src);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_and_si128(_mm_packus_epi16(lo, hi), mask));
            }
        }
#endif
        for (; x < n; ++x) d[x] = (ScalePacked(d[x], k) & 0xFFFFFF) + packed;
        return;
    }
    int x = 0;
#if VT_RASTER_SSE2
    if (vector) {
        const __m128i src = _mm_set1_epi32(int(packed)), mask = _mm_set1_epi32(0xFFFFFF);
        for (; x + 4 <= n; x += 4) {
            const __m128i p = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)), mask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_adds_epu8(p, src));
        }
    }
#endif
    for (; x < n; ++x) Blend(d[x], s, mode);
}

float Edge(Vec2 a, Vec2 b, float px, float py) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); }
// A pixel centre exactly on an edge belongs to one of the two triangles sharing it.
bool OwnsEdge(Vec2 a, Vec2 b) { return b.y > a.y || (b.y == a.y && b.x < a.x); }
// The first pixel whose centre is at or past `a`.
int FirstPixel(float a) { return int(std::ceil(a - 0.5f)); }

struct Job {
    const FrameRasteriser::Texels* tex;
    BlendMode blend;
    RectI clip;  // inclusive of x, exclusive of x + w
    const PixelTarget* target;
    std::vector<Tap>* columns;  // scratch, kept from frame to frame
    std::vector<uint32_t>* texelRows;
};

// A texture coordinate stepped along a row in texels, 32.32 fixed point: the texel under a
// pixel and the share of its neighbour come from shifts instead of a float's floor. Each row
// starts from the exact coordinate of its first pixel; the step's rounding then drifts it by
// less than a millionth of a texel across the widest row, so a tap's weight (in 256ths) is
// at most one off the per-pixel float sum, which itself carries more rounding than that:
// a colour a level off at the most, on a texel's edge.
struct Stepper {
    int64_t step = 0;
    int size = 1;
    bool smooth = true;
    static Stepper Of(const FrameRasteriser::Texels& tex, int size, double slope) {
        Stepper s;
        s.size = size;
        s.smooth = tex.smooth;
        s.step = std::llround(std::clamp(slope * double(size), -1e5, 1e5) * 4294967296.0);  // no overflow across 16384 pixels
        return s;
    }
    // The fixed-point texel position of coordinate `t`: where bilinear taps start from, half
    // a texel back; nearest ones read the texel it falls in.
    int64_t Start(float t) const {
        const double x = std::clamp(double(smooth ? t * float(size) - 0.5f : t * float(size)), -1e6, 1e6);
        return int64_t(std::floor(x * 4294967296.0));
    }
    Tap At(int64_t f) const {
        const int i = int(f >> 32);
        if (!smooth) {
            const int n = std::clamp(i, 0, size - 1);
            return {n, n, 0};
        }
        const uint32_t w = uint32_t(((f & 0xFFFFFFFF) + (1 << 23)) >> 24);
        return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), w};
    }
};

// Pixels xs..xe of a row, textured with one colour, the texels stepped from (fu, fv).
void TexSpan(uint32_t* row, int xs, int xe, const FrameRasteriser::Texels& tex, const Stepper& su, int64_t fu,
             const Stepper& sv, int64_t fv, const Src& col, BlendMode blend) {
#if VT_RASTER_SSE2
    if (tex.width >= 2 && tex.height >= 2 && g_vectorPath.load(std::memory_order_relaxed)) {
        const SimdTint tint = TintOf(col, blend);
        if (su.smooth && sv.smooth) {
            // Where a pixel's taps fall inside the texture (most of a run: all but where it
            // meets the picture's edges), they need neither clamping nor pairing.
            const uint64_t insideU = uint64_t(tex.width - 1) << 32, insideV = uint64_t(tex.height - 1) << 32;
            const __m128i tint2 = _mm_unpacklo_epi64(tint.color, tint.color);
            auto single = [&](int x, int64_t u, int64_t v) {
                if (uint64_t(u) < insideU && uint64_t(v) < insideV) {
                    const int i = int(u >> 32), j = int(v >> 32);
                    const uint32_t wx = uint32_t(((u & 0xFFFFFFFF) + (1 << 23)) >> 24);
                    const uint32_t wy = uint32_t(((v & 0xFFFFFFFF) + (1 << 23)) >> 24);
                    const uint32_t* r0 = tex.argb.data() + size_t(j) * size_t(tex.width);
                    BlendBilinear(row[x], r0, r0 + tex.width, Tap{i, i + 1, wx}, Weights(wy), tint);
                    return;
                }
                const Tap across = Paired(su.At(u), tex.width), down = Paired(sv.At(v), tex.height);
                const uint32_t* r0 = tex.argb.data() + size_t(down.i0) * size_t(tex.width);
                BlendBilinear(row[x], r0, r0 + tex.width, across, Weights(down.w), tint);
            };
            int x = xs;
            // Four pixels at once where all four read inside (a straight line's ends bound it).
            for (; x + 3 <= xe; x += 4, fu += 4 * su.step, fv += 4 * sv.step) {
                const int64_t lastU = fu + 3 * su.step, lastV = fv + 3 * sv.step;
                if (!(uint64_t(fu) < insideU && uint64_t(fv) < insideV && uint64_t(lastU) < insideU && uint64_t(lastV) < insideV)) {
                    for (int k = 0; k < 4; ++k) single(x + k, fu + k * su.step, fv + k * sv.step);
                    continue;
                }
                __m128i top[4], bottom[4], any = _mm_setzero_si128();
                for (int k = 0; k < 4; ++k) {
                    const int64_t u = fu + k * su.step, v = fv + k * sv.step;
                    const uint32_t* r0 = tex.argb.data() + size_t(v >> 32) * size_t(tex.width) + (u >> 32);
                    top[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
                    bottom[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + tex.width));
                    any = _mm_or_si128(any, _mm_or_si128(top[k], bottom[k]));
                }
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) continue;  // clear texels
                __m128i px[4];
                for (int k = 0; k < 4; ++k) {
                    const int64_t u = fu + k * su.step, v = fv + k * sv.step;
                    px[k] = Bilinear4x32(top[k], bottom[k], uint32_t(((u & 0xFFFFFFFF) + (1 << 23)) >> 24),
                                         uint32_t(((v & 0xFFFFFFFF) + (1 << 23)) >> 24));
                }
                __m128i* d = reinterpret_cast<__m128i*>(row + x);
                _mm_storeu_si128(d, TintAndBlend4(_mm_loadu_si128(d), _mm_packs_epi32(px[0], px[1]), _mm_packs_epi32(px[2], px[3]), tint,
                                                  tint2));
            }
            for (; x <= xe; ++x, fu += su.step, fv += sv.step) single(x, fu, fv);
            return;
        }
        for (int x = xs; x <= xe; ++x, fu += su.step, fv += sv.step) {
            const Tap across = Paired(su.At(fu), tex.width), down = Paired(sv.At(fv), tex.height);
            const uint32_t* r0 = tex.argb.data() + size_t(down.i0) * size_t(tex.width);
            BlendBilinear(row[x], r0, r0 + tex.width, across, Weights(down.w), tint);
        }
        return;
    }
#endif
    for (int x = xs; x <= xe; ++x, fu += su.step, fv += sv.step) Blend(row[x], Modulate(Sample(tex, su.At(fu), sv.At(fv)), col), blend);
}

void Triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Job& job) {
    const Vertex* v[3] = {&a, &b, &c};
    float area = Edge(v[0]->position, v[1]->position, v[2]->position.x, v[2]->position.y);
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    const Vec2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;
    const float minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
    const float minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
    const RectI& clip = job.clip;
    const int x0 = std::max(clip.x, int(std::floor(minX))), x1 = std::min(clip.x + clip.w - 1, int(std::ceil(maxX)));
    const int y0 = std::max(clip.y, int(std::floor(minY))), y1 = std::min(clip.y + clip.h - 1, int(std::ceil(maxY)));
    if (x0 > x1 || y0 > y1) return;
    const bool own0 = OwnsEdge(p1, p2), own1 = OwnsEdge(p2, p0), own2 = OwnsEdge(p0, p1);
    const bool flat = Same(v[0]->color, v[1]->color) && Same(v[0]->color, v[2]->color);
    const Src flatColor = ColorOf(v[0]->color);
#if VT_RASTER_SSE2
    const bool paired = job.tex && job.tex->width >= 2 && job.tex->height >= 2 && g_vectorPath.load(std::memory_order_relaxed);
    const SimdTint flatTint = TintOf(flatColor, job.blend);
#endif
    const float inv = 1 / area;
    const Vec2 edges[3][2] = {{p1, p2}, {p2, p0}, {p0, p1}};
    // The row's span from where each edge crosses it, a pixel wider on each side; the exact
    // test decides the pixels at its ends.
    auto roughSpan = [&](float py, int& xs, int& xe) {
        xs = x0;
        xe = x1;
        for (const auto& e : edges) {
            const float dy = e[1].y - e[0].y;
            if (dy == 0) continue;
            const float cross = e[0].x + (e[1].x - e[0].x) * (py - e[0].y) / dy;
            if (!std::isfinite(cross)) continue;
            if (dy < 0)
                xs = std::max(xs, int(std::floor(cross - 0.5f)) - 1);
            else
                xe = std::min(xe, int(std::ceil(cross - 0.5f)) + 1);
        }
    };
    auto inside = [&](float px, float py) {
        const float w0 = Edge(p1, p2, px, py), w1 = Edge(p2, p0, px, py), w2 = Edge(p0, p1, px, py);
        if (w0 < 0 || w1 < 0 || w2 < 0) return false;
        return !((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2));
    };
    if (flat && g_spans.load(std::memory_order_relaxed)) {
        // Along a row each edge's value only grows or only shrinks (as floats too), so the
        // pixels inside are one run: its two ends are found by the exact test, and the run
        // between them is filled without one. Texture coordinates are stepped across it.
        Stepper su, sv;
        if (job.tex) {
            const double k0 = -double(p2.y - p1.y), k1 = -double(p0.y - p2.y), k2 = -double(p1.y - p0.y);
            auto slope = [&](float Vec2::*ch) {
                return (double(v[0]->uv.*ch) * k0 + double(v[1]->uv.*ch) * k1 + double(v[2]->uv.*ch) * k2) * double(inv);
            };
            su = Stepper::Of(*job.tex, job.tex->width, slope(&Vec2::x));
            sv = Stepper::Of(*job.tex, job.tex->height, slope(&Vec2::y));
        }
        for (int y = y0; y <= y1; ++y) {
            const float py = float(y) + 0.5f;
            int xs, xe;
            roughSpan(py, xs, xe);
            while (xs <= xe && !inside(float(xs) + 0.5f, py)) ++xs;
            while (xe >= xs && !inside(float(xe) + 0.5f, py)) --xe;
            if (xs > xe) continue;
            uint32_t* row = job.target->pixels + size_t(y) * size_t(job.target->pitch);
            if (!job.tex) {
                FillSpan(row + xs, xe - xs + 1, flatColor, job.blend);
                continue;
            }
            const float px = float(xs) + 0.5f;
            const float l0 = Edge(p1, p2, px, py) * inv, l1 = Edge(p2, p0, px, py) * inv, l2 = Edge(p0, p1, px, py) * inv;
            TexSpan(row, xs, xe, *job.tex, su, su.Start(v[0]->uv.x * l0 + v[1]->uv.x * l1 + v[2]->uv.x * l2), sv,
                    sv.Start(v[0]->uv.y * l0 + v[1]->uv.y * l1 + v[2]->uv.y * l2), flatColor, job.blend);
        }
        return;
    }
    for (int y = y0; y <= y1; ++y) {
        const float py = float(y) + 0.5f;
        int xs, xe;
        roughSpan(py, xs, xe);
        uint32_t* row = job.target->pixels + size_t(y) * size_t(job.target->pitch);
        for (int x = xs; x <= xe; ++x) {
            const float px = float(x) + 0.5f;
            const float w0 = Edge(p1, p2, px, py), w1 = Edge(p2, p0, px, py), w2 = Edge(p0, p1, px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            const float l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
            Src col = flatColor;
            if (!flat) {
                auto mix = [&](uint8_t Rgba8::*ch) {
                    const float f = float(v[0]->color.*ch) * l0 + float(v[1]->color.*ch) * l1 + float(v[2]->color.*ch) * l2;
                    return uint32_t(std::clamp(int(f + 0.5f), 0, 255));
                };
                col = {mix(&Rgba8::r), mix(&Rgba8::g), mix(&Rgba8::b), mix(&Rgba8::a)};
            }
            if (job.tex) {
                const float u = v[0]->uv.x * l0 + v[1]->uv.x * l1 + v[2]->uv.x * l2;
                const float w = v[0]->uv.y * l0 + v[1]->uv.y * l1 + v[2]->uv.y * l2;
#if VT_RASTER_SSE2
                if (paired) {
                    const Tap across = Paired(TapsOf(*job.tex, u, job.tex->width), job.tex->width);
                    const Tap down = Paired(TapsOf(*job.tex, w, job.tex->height), job.tex->height);
                    const uint32_t* r0 = job.tex->argb.data() + size_t(down.i0) * size_t(job.tex->width);
                    BlendBilinear(row[x], r0, r0 + job.tex->width, across, Weights(down.w),
                                  flat ? flatTint : TintOf(col, job.blend));
                    continue;
                }
#endif
                Blend(row[x], Modulate(Sample(*job.tex, u, w), col), job.blend);
            } else {
                Blend(row[x], col, job.blend);
            }
        }
    }
}

// Two triangles that exactly tile an axis-aligned rectangle: four distinct corners, the
// shared edge a diagonal. Corners come back as top-left, top-right, bottom-left, bottom-right
// (y down).
bool AsRectangle(const Vertex* v, const int* t, const Vertex* corner[4]) {
    int ids[4], n = 0, shared[2], ns = 0;
    for (int i = 0; i < 6; ++i) {
        bool seen = false;
        for (int k = 0; k < n; ++k) seen = seen || ids[k] == t[i];
        if (!seen) {
            if (n == 4) return false;
            ids[n++] = t[i];
        }
    }
    if (n != 4) return false;
    for (int i = 0; i < 3; ++i)
        for (int k = 3; k < 6; ++k)
            if (t[i] == t[k] && ns < 2) shared[ns++] = t[i];
    if (ns != 2) return false;
    float x0 = v[ids[0]].position.x, x1 = x0, y0 = v[ids[0]].position.y, y1 = y0;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, v[ids[k]].position.x);
        x1 = std::max(x1, v[ids[k]].position.x);
        y0 = std::min(y0, v[ids[k]].position.y);
        y1 = std::max(y1, v[ids[k]].position.y);
    }
    for (auto& c : std::span(corner, 4)) c = nullptr;
    for (int k = 0; k < 4; ++k) {
        const Vec2& p = v[ids[k]].position;
        const bool left = p.x == x0, top = p.y == y0;
        if ((!left && p.x != x1) || (!top && p.y != y1)) return false;
        const Vertex*& slot = corner[(top ? 0 : 2) + (left ? 0 : 1)];
        if (slot) return false;
        slot = &v[ids[k]];
    }
    const Vec2 &a = v[shared[0]].position, &b = v[shared[1]].position;
    return a.x != b.x && a.y != b.y;
}

// An axis-aligned rectangle whose colour is one or runs top to bottom, and whose texture
// coordinates (if any) follow its axes: filled row by row without edge tests.
bool RectangleFits(const Vertex* const c[4], bool textured) {
    const bool vertical = Same(c[0]->color, c[1]->color) && Same(c[2]->color, c[3]->color);
    if (!vertical) return false;  // a solid colour is a vertical run of one
    return !textured || (c[0]->uv.y == c[1]->uv.y && c[2]->uv.y == c[3]->uv.y && c[0]->uv.x == c[2]->uv.x &&
                         c[1]->uv.x == c[3]->uv.x);
}

bool Rectangle(const Vertex* c[4], const Job& job) {
    if (!RectangleFits(c, job.tex != nullptr)) return false;
    const bool solid = Same(c[0]->color, c[2]->color);
    const float left = c[0]->position.x, right = c[1]->position.x, top = c[0]->position.y, bottom = c[2]->position.y;
    const RectI& clip = job.clip;
    const int x0 = std::max(FirstPixel(left), clip.x), x1 = std::min(FirstPixel(right), clip.x + clip.w);
    const int y0 = std::max(FirstPixel(top), clip.y), y1 = std::min(FirstPixel(bottom), clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return true;
    const Src a = ColorOf(c[0]->color), b = ColorOf(c[2]->color);
    const Tap* columns = nullptr;
#if VT_RASTER_SSE2
    const bool paired = job.tex && job.tex->width >= 2 && job.tex->height >= 2 && g_vectorPath.load(std::memory_order_relaxed);
#endif
    if (job.tex) {
        // Every row reads the same columns of texels.
        std::vector<Tap>& cols = *job.columns;
        cols.resize(size_t(x1 - x0));
        const float u0 = c[0]->uv.x, du = (c[1]->uv.x - c[0]->uv.x) / (right - left);
        for (int x = x0; x < x1; ++x) cols[size_t(x - x0)] = TapsOf(*job.tex, u0 + (float(x) + 0.5f - left) * du, job.tex->width);
#if VT_RASTER_SSE2
        if (paired)
            for (Tap& tap : cols) tap = Paired(tap, job.tex->width);
#endif
        columns = cols.data() - x0;
    }
#if VT_RASTER_SSE2
    int cached[2] = {-1, -1};
    uint32_t* held[2] = {nullptr, nullptr};
    if (paired) {
        job.texelRows->resize(2 * size_t(x1 - x0) + 8);
        held[0] = job.texelRows->data();
        held[1] = held[0] + (x1 - x0) + 4;
    }
#endif
    for (int y = y0; y < y1; ++y) {
        const float t = std::clamp((float(y) + 0.5f - top) / (bottom - top), 0.0f, 1.0f);
        Src col = a;
        if (!solid) {
            auto mix = [t](uint32_t p, uint32_t q) { return uint32_t(float(p) + (float(q) - float(p)) * t + 0.5f); };
            col = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
        }
        uint32_t* row = job.target->pixels + size_t(y) * size_t(job.target->pitch);
        if (!job.tex) {
            FillSpan(row + x0, x1 - x0, col, job.blend);
            continue;
        }
        const Tap rowTap = TapsOf(*job.tex, c[0]->uv.y + (c[2]->uv.y - c[0]->uv.y) * t, job.tex->height);
#if VT_RASTER_SSE2
        if (paired) {
            // Every row mixes two texel rows filtered across by the same columns: each is
            // filtered once, kept while the rows that read it are drawn, and then mixed down
            // and blended four pixels at a time. The same sums as one pixel at a time.
            auto filtered = [&](int texelRow) -> const uint32_t* {
                for (int k = 0; k < 2; ++k)
                    if (cached[k] == texelRow) return held[k];
                const int slot = cached[0] == rowTap.i0 || cached[0] == rowTap.i1 ? 1 : 0;
                const uint32_t* src = job.tex->argb.data() + size_t(texelRow) * size_t(job.tex->width);
                FilterAcross(held[slot], src, columns + x0, x1 - x0);
                cached[slot] = texelRow;
                return held[slot];
            };
            const uint32_t* top = filtered(rowTap.i0);
            const uint32_t* bottom = filtered(rowTap.i1);
            MixAndBlend(row + x0, top, bottom, x1 - x0, rowTap.w, TintOf(col, job.blend));
            continue;
        }
#endif
        const bool white = col.r == 255 && col.g == 255 && col.b == 255 && col.a == 255;
        const bool grey = col.r == col.a && col.g == col.a && col.b == col.a;
        for (int x = x0; x < x1; ++x) BlendTexel(row[x], Sample(*job.tex, columns[x], rowTap), col, white, grey, job.blend);
    }
    return true;
}

// Whether the pass begins with an opaque rectangle over every pixel of `bounds`: one the
// rectangle path draws (so its pixels are exactly those it covers), blended over, with an
// opaque texture or none and opaque colours, so that no pixel under it shows through.
bool Covers(const Vertex* verts, int vertexCount, const int* idx, const FrameRasteriser::Pass& pass, RectI bounds) {
    if (pass.indexCount < 6 || pass.blend != BlendMode::Alpha || (pass.tex && !pass.tex->opaque)) return false;
    if (pass.clip.x > bounds.x || pass.clip.y > bounds.y || pass.clip.x + pass.clip.w < bounds.x + bounds.w ||
        pass.clip.y + pass.clip.h < bounds.y + bounds.h)
        return false;
    for (int k = 0; k < 6; ++k)
        if (idx[k] < 0 || idx[k] >= vertexCount) return false;
    const Vertex* c[4];
    if (!AsRectangle(verts, idx, c) || !RectangleFits(c, pass.tex != nullptr)) return false;
    for (const Vertex* v : c)
        if (v->color.a != 255) return false;
    return FirstPixel(c[0]->position.x) <= bounds.x && FirstPixel(c[1]->position.x) >= bounds.x + bounds.w &&
           FirstPixel(c[0]->position.y) <= bounds.y && FirstPixel(c[2]->position.y) >= bounds.y + bounds.h;
}

void FillRows(const PixelTarget& t, RectI r, uint32_t px) {
    r = RectI::Intersect(r, {0, 0, t.width, t.height});
    if (r.Empty()) return;
    for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(t.pixels + size_t(y) * size_t(t.pitch) + r.x, r.w, px);
}

uint32_t Packed(Rgba8 c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// The target outside `inside`: the bands above and below it, and beside it.
void FillAround(const PixelTarget& t, RectI inside, uint32_t px) {
    if (inside.Empty()) {
        FillRows(t, {0, 0, t.width, t.height}, px);
        return;
    }
    FillRows(t, {0, 0, t.width, inside.y}, px);
    FillRows(t, {0, inside.y + inside.h, t.width, t.height - (inside.y + inside.h)}, px);
    FillRows(t, {0, inside.y, inside.x, inside.h}, px);
    FillRows(t, {inside.x + inside.w, inside.y, t.width - (inside.x + inside.w), inside.h}, px);
}

}  // namespace

void FrameRasteriser::UseVectorPath(bool on) { g_vectorPath.store(on, std::memory_order_relaxed); }
void FrameRasteriser::UseOcclusion(bool on) { g_occlusion.store(on, std::memory_order_relaxed); }
void FrameRasteriser::UseSpans(bool on) { g_spans.store(on, std::memory_order_relaxed); }

FrameRasteriser::FrameRasteriser(TextureLookup lookup) : lookup_(std::move(lookup)) {
    cache_.reserve(512);  // copies handed over later join without growing the table
}

void FrameRasteriser::Clear(const PixelTarget& t, Rgba8 c) { FillRows(t, {0, 0, t.width, t.height}, Packed(c)); }

void FrameRasteriser::Copy(const TextureRef& source, Texels& t) {
    const Image& img = source->Pixels();  // painted now if it was not yet
    t.width = img.width;
    t.height = img.height;
    t.smooth = source->smooth;
    t.source = source;
    t.argb.resize(img.pixels.size());
    // Most of a picture is opaque or empty, where premultiplying changes nothing or gives 0
    // (the same bytes as the division, which is exact there): a first frame copies millions.
    uint32_t all = 255;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const Rgba8 p = img.pixels[i];
        const uint32_t a = p.a;
        all &= a;
        if (a == 255)
            t.argb[i] = 0xFF000000u | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
        else if (a == 0)
            t.argb[i] = 0;
        else
            t.argb[i] = (a << 24) | (Div255(p.r * a) << 16) | (Div255(p.g * a) << 8) | Div255(p.b * a);
    }
    t.opaque = all == 255;
}

#if VANTREL_THREADS
// The thread that paints ahead: it takes the newest texture this rasteriser has no copy of,
// paints it, copies it and hands the copy over; when there is none, it looks again once more
// textures exist. A scene makes more pictures than it shows for a while (every skin's lanes,
// other worlds' scenery), so the live copies made ahead are kept within a budget: the newest
// (the next level's, the menus') fit in it. A copy and the release of the pixels it was made from happen under
// `copying`, on either side, so neither reads pixels the other has let go.
class FrameRasteriser::Ahead {
public:
    Ahead() : thread_([this] { Work(); }) {}
    ~Ahead() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Moves the copies made so far into `cache` (whose buckets are reserved: no allocation).
    void HandOver(std::unordered_map<TextureId, Texels>& cache) {
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || ready_.empty()) return;
        cache.merge(ready_);
        ready_.clear();  // copies of textures drawn meanwhile
    }
    // The frame copied this texture itself (under `copying`).
    void Copied(TextureId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        known_.insert(id);
    }
    bool Idle() const { return idle_.load(std::memory_order_acquire); }
    std::mutex copying;

private:
    bool Known(TextureId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        return quit_ || known_.count(id) != 0;
    }
    void Work() {
        size_t seen = 0;
        for (bool first = true;; first = false) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(first ? 0 : 50), [this] { return quit_; });
                if (quit_) return;
            }
            // Only textures made since the last look can be new: while there are none, the
            // count is all that is read (a look copies the registry).
            const size_t created = Textures::CreatedCount();
            if (created == seen) {
                idle_.store(true, std::memory_order_release);
                continue;
            }
            idle_.store(false, std::memory_order_release);
            seen = created;
            std::erase_if(made_, [](const auto& m) { return m.first.expired(); });
            size_t spent = 0;
            for (const auto& m : made_) spent += m.second;
            for (const TextureRef& next : Textures::LiveNewestFirst()) {
                if (next->Width() <= 0 || next->Height() <= 0 || Known(next->id)) continue;
                const size_t bytes = size_t(next->Width()) * size_t(next->Height()) * 4;
                if (spent + bytes > kBudgetBytes) continue;
                next->Pixels();  // the long part, outside every lock but the texture's own
                std::unordered_map<TextureId, Texels> one;
                {
                    std::lock_guard<std::mutex> lock(copying);
                    if (Known(next->id)) continue;  // the frame drew it first
                    Copy(next, one[next->id]);
                    next->ReleasePixels();
                }
                spent += bytes;
                made_.emplace_back(next, bytes);
                std::lock_guard<std::mutex> lock(mutex_);
                known_.insert(next->id);
                ready_.merge(one);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::atomic<bool> idle_{false};
    static constexpr size_t kBudgetBytes = size_t(10) << 20;
    std::vector<std::pair<std::weak_ptr<const Texture>, size_t>> made_;  // this thread's copies, by size
    std::unordered_set<TextureId> known_;  // copied by either side
    std::unordered_map<TextureId, Texels> ready_;
    std::thread thread_;  // last: it starts once the rest is made
};
#else
class FrameRasteriser::Ahead {};
#endif

bool FrameRasteriser::PaintingAhead() const {
#if VANTREL_THREADS
    return ahead_ && !ahead_->Idle();
#else
    return false;
#endif
}

void FrameRasteriser::PaintAhead() {
#if VANTREL_THREADS
    if (!ahead_) ahead_ = std::make_unique<Ahead>();
#endif
}

// The first frame uses several dozen pictures at once: their copies (a pass over every pixel
// of each) are shared out to every core rather than made one after the other as the passes
// meet them. From the first frame on the painting-ahead thread copies, under its lock.
void FrameRasteriser::CopyFirstUses(const DrawList& list) {
#if VANTREL_THREADS
    if (ahead_) return;
    std::vector<std::pair<Texels*, TextureRef>> due;
    const TextureId white = Textures::White()->id;
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.indexCount <= 0 || cmd.texture == kNoTexture || cmd.texture == white || cache_.count(cmd.texture)) continue;
        TextureRef source = lookup_ ? lookup_(cmd.texture) : nullptr;
        if (!source || source->Width() <= 0 || source->Height() <= 0) continue;
        due.emplace_back(&cache_[cmd.texture], std::move(source));  // a map's entries stay where they are
    }
    const size_t workers = std::min<size_t>(due.size(), UsableCores());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < due.size();) {
            Copy(due[i].second, *due[i].first);
            due[i].second->ReleasePixels();
        }
    };
    std::vector<std::thread> pool;
    for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
#else
    (void)list;
#endif
}

const FrameRasteriser::Texels* FrameRasteriser::Resolve(TextureId id) {
    auto it = cache_.find(id);
    if (it != cache_.end()) {
        if (!it->second.source.expired()) return &it->second;
        cache_.erase(it);
        return nullptr;
    }
    TextureRef source = lookup_ ? lookup_(id) : nullptr;
    if (!source || source->Width() <= 0 || source->Height() <= 0) return nullptr;
    Texels& t = cache_[id];
#if VANTREL_THREADS
    std::unique_lock<std::mutex> copying;
    if (ahead_) {
        copying = std::unique_lock<std::mutex>(ahead_->copying);
        ahead_->Copied(id);
    }
#endif
    Copy(source, t);
    // The copy is what gets drawn now: a picture that can be painted again drops its own.
    source->ReleasePixels();
    return &t;
}

void FrameRasteriser::PurgeDeadTextures() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.source.expired())
            it = cache_.erase(it);
        else
            ++it;
    }
}

// Worker threads that take bands of the frame in turn until none is left; the calling thread
// takes them too. A band goes to whichever thread is free, so a frame whose work lies in a
// few rows (the stack of lanes at the bottom) is still shared evenly.
class FrameRasteriser::Bands {
public:
    Bands(FrameRasteriser& owner, int threads) : owner_(owner), threads_(threads) {
#if VANTREL_THREADS
        for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { Work(t); });
#endif
    }
    ~Bands() {
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        for (std::thread& t : workers_) t.join();
#endif
    }
    int Threads() const { return threads_; }
    void Run(int bands) {
        bands_ = bands;
        next_.store(0, std::memory_order_relaxed);
#if VANTREL_THREADS
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            pending_ = threads_ - 1;
        }
        start_.notify_all();
#endif
        Take(0);
#if VANTREL_THREADS
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
#endif
    }

private:
    void Take(int thread) {
        for (int b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < bands_;) owner_.DrawBand(b, bands_, thread);
    }
#if VANTREL_THREADS
    void Work(int thread) {
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
            }
            Take(thread);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--pending_ == 0) done_.notify_one();
        }
    }
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    unsigned generation_ = 0;
    int pending_ = 0;
    bool quit_ = false;
#endif
    FrameRasteriser& owner_;
    int threads_;
    int bands_ = 0;
    std::atomic<int> next_{0};
};

FrameRasteriser::~FrameRasteriser() {
    ahead_.reset();  // before the cache it hands copies to
}

void FrameRasteriser::DrawBand(int band, int bandCount, int thread) {
    const int rows = bounds_.h;
    const int top = bounds_.y + rows * band / bandCount, bottom = bounds_.y + rows * (band + 1) / bandCount;
    if (bottom <= top) return;
    const RectI area{bounds_.x, top, bounds_.w, bottom - top};
    if (clearBands_) FillRows(target_, area, clearColor_);
    const int vertexCount = int(list_->vertices.size());
    const Vertex* verts = verts_;
    for (const Pass& pass : passes_) {
        Job job{pass.tex, pass.blend, RectI::Intersect(pass.clip, area), &target_, &columns_[size_t(thread)],
                &texelRows_[size_t(thread)]};
        if (job.clip.Empty()) continue;
        const int* idx = list_->indices.data() + pass.firstIndex;
        auto valid = [&](int k) { return idx[k] >= 0 && idx[k] < vertexCount; };
        for (int i = 0; i + 3 <= pass.indexCount; i += 3) {
            if (!valid(i) || !valid(i + 1) || !valid(i + 2)) continue;
            if (i + 6 <= pass.indexCount && valid(i + 3) && valid(i + 4) && valid(i + 5)) {
                const Vertex* corner[4];
                if (AsRectangle(verts, idx + i, corner) && Rectangle(corner, job)) {
                    i += 3;  // the pair's second triangle
                    continue;
                }
            }
            Triangle(verts[idx[i]], verts[idx[i + 1]], verts[idx[i + 2]], job);
        }
    }
}

void FrameRasteriser::Draw(const DrawList& list, const PixelTarget& target, float scale, float offsetX, float offsetY,
                           RectI bounds, const Rgba8* clear) {
    if (++drawsSincePurge_ >= 60) {
        drawsSincePurge_ = 0;
        PurgeDeadTextures();
    }
#if VANTREL_THREADS
    if (ahead_) ahead_->HandOver(cache_);
#endif
    CopyFirstUses(list);
    bounds = RectI::Intersect(bounds, {0, 0, target.width, target.height});
    if (list.commands.empty() || bounds.Empty()) {
        if (clear) Clear(target, *clear);
        return;
    }
    const Vertex* verts = list.vertices.data();
    if (scale != 1 || offsetX != 0 || offsetY != 0) {
        mapped_.resize(list.vertices.size());
        for (size_t i = 0; i < list.vertices.size(); ++i) {
            Vertex v = list.vertices[i];
            v.position = {v.position.x * scale + offsetX, v.position.y * scale + offsetY};
            mapped_[i] = v;
        }
        verts = mapped_.data();
    }
    // Textures are resolved (and copied on first use) here, before any band runs.
    passes_.clear();
    const TextureId white = Textures::White()->id;
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.indexCount <= 0) continue;
        Pass pass{nullptr, cmd.blend, bounds, cmd.firstIndex, cmd.indexCount};
        // Plain white times the vertex colour is the vertex colour.
        if (cmd.texture != kNoTexture && cmd.texture != white) {
            pass.tex = Resolve(cmd.texture);
            if (!pass.tex) continue;  // the texture died before this frame was drawn
        }
        if (cmd.clipped) {
            const float cx0 = float(cmd.clip.x) * scale + offsetX, cy0 = float(cmd.clip.y) * scale + offsetY;
            const float cx1 = float(cmd.clip.x + cmd.clip.w) * scale + offsetX;
            const float cy1 = float(cmd.clip.y + cmd.clip.h) * scale + offsetY;
            const RectI c{int(std::lround(cx0)), int(std::lround(cy0)), int(std::lround(cx1 - cx0)), int(std::lround(cy1 - cy0))};
            pass.clip = RectI::Intersect(bounds, c);
            if (pass.clip.Empty()) continue;
        }
        passes_.push_back(pass);
    }
    // Only what is drawn over the last opaque cover of the whole frame can be seen.
    bool covered = false;
    if (g_occlusion.load(std::memory_order_relaxed))
        for (size_t k = passes_.size(); k-- > 0;)
            if (Covers(verts, int(list.vertices.size()), list.indices.data() + passes_[k].firstIndex, passes_[k], bounds)) {
                passes_.erase(passes_.begin(), passes_.begin() + ptrdiff_t(k));
                covered = true;
                break;
            }
    // The clear outside the bounds here; inside them, each band clears its own rows.
    clearBands_ = clear && !covered;
    if (clear) {
        clearColor_ = Packed(*clear);
        FillAround(target, bounds, clearColor_);
    }
    list_ = &list;
    verts_ = verts;
    target_ = target;
    bounds_ = bounds;
    // As many threads as there are cores to run them (at most four), each taking bands of at
    // least 32 rows, four bands a thread.
    [[maybe_unused]] constexpr int kMinRows = 32, kMaxThreads = 4, kBandsPerThread = 4;
    int threads = 1;
#if VANTREL_THREADS
    threads = std::clamp(std::min(int(UsableCores()), bounds.h / (2 * kMinRows)), 1, kMaxThreads);
#endif
    if (!bands_ || bands_->Threads() != threads) {
        bands_.reset();
        bands_ = std::make_unique<Bands>(*this, threads);
    }
    if (columns_.size() < size_t(threads)) columns_.resize(size_t(threads));
    for (auto& c : columns_) c.reserve(size_t(target.width));  // a row is never wider
    if (texelRows_.size() < size_t(threads)) texelRows_.resize(size_t(threads));
    for (auto& r : texelRows_) r.reserve(2 * size_t(target.width) + 8);
    if (threads == 1)
        DrawBand(0, 1, 0);
    else
        bands_->Run(std::clamp(bounds.h / kMinRows, threads, threads * kBandsPerThread));
    list_ = nullptr;
}

}  // namespace vt
