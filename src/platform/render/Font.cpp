#include "platform/render/Font.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <iterator>
#include <memory>
#include <limits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace vt {

namespace {

constexpr const char* kFontFile = "DejaVuSans-Bold.ttf";

// The baked set: printable ASCII and printable Latin-1 (é, ×, ° and friends).
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
constexpr int kLatinFirst = 160, kLatinCount = 96;

}  // namespace

struct Font::Glyph {
    int glyphIndex = 0;
    int slot = 0;  // row/column in the kerning table
    stbtt_packedchar packed{};
};

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;
    std::array<Glyph, 256> glyphs{};
    std::array<bool, 256> present{};
    int slots = 0;
    // slots * slots, baked pixels; NaN for a pair not looked up yet (see Kerning).
    std::unique_ptr<std::atomic<float>[]> kerning;
};

namespace {

// The code point starting at s[i], moving i past it; malformed bytes become U+FFFD one by one.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) {  // stray or truncated sequence
        ++i;
        return U'\uFFFD';
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((cc >> 6) != 2) {
            ++i;
            return U'\uFFFD';
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(NextCodepoint(s, i));
    return out;
}

Font::~Font() = default;

// What a bake keeps between its steps: the packed boxes and the coverage they render into.
struct FontBaking::State {
    std::shared_ptr<Font> font;  // made, not yet handed out
    std::array<stbtt_packedchar, kAsciiCount> ascii{};
    std::array<stbtt_packedchar, kLatinCount> latin{};
    stbtt_pack_range ranges[2] = {};
    std::vector<stbrp_rect> rects;
    // Zeroed in one go (a vector's fill is a loop over each byte of the MBs at -Oz).
    std::unique_ptr<unsigned char[]> coverage;
    stbtt_pack_context pc{};
    bool packing = false;
    int w = 0, h = 0;
    int rendered = 0;  // glyphs of the set rendered so far, in set order
    Image atlas;       // the coverage as white texels, filled band by band once all are rendered
    int converted = 0;  // rows of `atlas` filled
    ~State() {
        if (packing) stbtt_PackEnd(&pc);
    }
};

FontBaking::FontBaking() = default;
FontBaking::~FontBaking() = default;

std::unique_ptr<FontBaking> FontBaking::Begin(std::vector<unsigned char> data, float pixelHeight, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<FontBaking> {
        if (error) *error = why;
        return nullptr;
    };
    if (pixelHeight < 1 || pixelHeight > 512) return fail("font: pixel height out of range");
    auto impl = std::make_unique<Font::Impl>();
    impl->data = std::move(data);
    // stb_truetype trusts its input; refuse anything too short to hold a table directory.
    if (impl->data.size() < 64) return fail("font: data is not a TrueType font");
    int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset))
        return fail("font: data is not a TrueType font");
    impl->scale = stbtt_ScaleForPixelHeight(&impl->info, pixelHeight);

    // The smallest power-of-two atlas that holds the set. Boxes are packed first; the glyphs
    // are rendered later, once, into the size that holds them all.
    auto bake = std::unique_ptr<FontBaking>(new FontBaking);
    bake->s_ = std::make_unique<State>();
    State& s = *bake->s_;
    s.ranges[0] = {pixelHeight, kAsciiFirst, nullptr, kAsciiCount, s.ascii.data(), 0, 0};
    s.ranges[1] = {pixelHeight, kLatinFirst, nullptr, kLatinCount, s.latin.data(), 0, 0};
    s.rects.resize(size_t(kAsciiCount + kLatinCount));
    s.w = 128;
    s.h = 128;
    // The boxes' sizes do not depend on the atlas's: an atlas with less room than their sum
    // cannot hold them, and trying it only costs a slow phone a pack that is thrown away.
    if (!stbtt_PackBegin(&s.pc, nullptr, s.w, s.h, 0, 2, nullptr)) return fail("font: out of memory");
    stbtt_PackSetOversampling(&s.pc, 1, 1);
    const int boxes = stbtt_PackFontRangesGatherRects(&s.pc, &impl->info, s.ranges, 2, s.rects.data());
    stbtt_PackEnd(&s.pc);
    long long area = 0;
    for (int i = 0; i < boxes; ++i) area += (long long)s.rects[size_t(i)].w * s.rects[size_t(i)].h;
    while (area > (long long)s.w * s.h && !(s.w >= 4096 && s.h >= 4096)) (s.w <= s.h ? s.w : s.h) *= 2;
    for (;;) {
        if (!stbtt_PackBegin(&s.pc, nullptr, s.w, s.h, 0, 2, nullptr)) return fail("font: out of memory");
        s.packing = true;
        stbtt_PackSetOversampling(&s.pc, 1, 1);
        // The boxes gathered above: packing moves them, never resizes them.
        stbtt_PackFontRangesPackRects(&s.pc, s.rects.data(), boxes);
        if (std::all_of(s.rects.begin(), s.rects.begin() + boxes, [](const stbrp_rect& r) { return r.was_packed; })) break;
        stbtt_PackEnd(&s.pc);
        s.packing = false;
        if (s.w >= 4096 && s.h >= 4096) return fail("font: glyphs do not fit a 4096 atlas");
        (s.w <= s.h ? s.w : s.h) *= 2;
    }
    s.font = std::shared_ptr<Font>(new Font);
    s.font->pixelHeight_ = pixelHeight;
    s.font->impl_ = std::move(impl);
    return bake;
}

// Coverage bytes read as white texels whose alpha they are.
struct WhiteTexels {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Rgba8;
    using difference_type = std::ptrdiff_t;
    using pointer = const Rgba8*;
    using reference = Rgba8;
    const unsigned char* at;
    Rgba8 operator*() const { return {255, 255, 255, *at}; }
    WhiteTexels& operator++() {
        ++at;
        return *this;
    }
    WhiteTexels operator++(int) { return {at++}; }
    WhiteTexels& operator--() {
        --at;
        return *this;
    }
    WhiteTexels& operator+=(difference_type n) {
        at += n;
        return *this;
    }
    WhiteTexels operator+(difference_type n) const { return {at + n}; }
    difference_type operator-(const WhiteTexels& o) const { return at - o.at; }
    bool operator<(const WhiteTexels& o) const { return at < o.at; }
    bool operator==(const WhiteTexels& o) const { return at == o.at; }
};

// The atlas rows that cost about as much to fill as one glyph to render.
constexpr int kRowsPerGlyph = 16;

bool FontBaking::Step(int glyphs) {
    State& s = *s_;
    const int total = kAsciiCount + kLatinCount;
    if (!s.coverage) {
        // Cleared in a step of its own, unless the whole set is asked for at once: a large
        // atlas's coverage is MBs.
        s.coverage = std::make_unique<unsigned char[]>(size_t(s.w) * size_t(s.h));
        s.pc.pixels = s.coverage.get();
        if (glyphs < total) return false;
    }
    while (glyphs > 0 && s.rendered < total) {
        // A run of the next glyphs inside one range of the set.
        const int range = s.rendered < kAsciiCount ? 0 : 1;
        const int first = range == 0 ? 0 : kAsciiCount;
        const int j = s.rendered - first;
        const int n = std::min(glyphs, s.ranges[range].num_chars - j);
        stbtt_pack_range part = s.ranges[range];
        part.first_unicode_codepoint_in_range += j;
        part.num_chars = n;
        part.chardata_for_range += j;
        // A glyph the font lacks renders nothing and is left out of the set below.
        stbtt_PackFontRangesRenderIntoRects(&s.pc, &s.font->impl_->info, &part, 1, s.rects.data() + s.rendered);
        s.rendered += n;
        glyphs -= n;
    }
    if (s.rendered < total) return false;
    // White glyphs whose alpha is the coverage (vertex colour tints them), a band at a time.
    // The atlas grows by each band, never cleared first: clearing several MB at once would be
    // one long step of its own on a slow phone.
    if (s.atlas.width == 0) {
        s.atlas.width = s.w;
        s.atlas.height = s.h;
        s.atlas.pixels.reserve(size_t(s.w) * size_t(s.h));
    }
    if (glyphs > 0 && s.converted < s.h) {
        const int rows = std::min(s.h - s.converted, glyphs > s.h ? s.h : glyphs * kRowsPerGlyph);
        const size_t from = size_t(s.converted) * size_t(s.w), to = from + size_t(rows) * size_t(s.w);
        // Appended in one insertion, each texel made once: pushed one by one, every texel of
        // the MBs paid a call and a capacity check.
        s.atlas.pixels.insert(s.atlas.pixels.end(), WhiteTexels{s.coverage.get() + from}, WhiteTexels{s.coverage.get() + to});
        s.converted += rows;
    }
    return s.converted == s.h;
}

std::shared_ptr<Font> FontBaking::Finish() {
    State& s = *s_;
    if (s.rendered < kAsciiCount + kLatinCount || s.converted < s.h || !s.font) return nullptr;
    stbtt_PackEnd(&s.pc);
    s.packing = false;
    std::shared_ptr<Font> font = std::move(s.font);
    Font::Impl* impl = font->impl_.get();
    const std::array<stbtt_packedchar, kAsciiCount>& ascii = s.ascii;
    const std::array<stbtt_packedchar, kLatinCount>& latin = s.latin;
    using Glyph = Font::Glyph;
    auto take = [&](int cp, const stbtt_packedchar& pc) {
        int g = stbtt_FindGlyphIndex(&impl->info, cp);
        if (g == 0 && cp != ' ') return;  // not in the font: falls back to '?'
        Glyph& glyph = impl->glyphs[size_t(cp)];
        glyph.glyphIndex = g;
        glyph.packed = pc;
        glyph.slot = impl->slots++;
        impl->present[size_t(cp)] = true;
    };
    for (int i = 0; i < kAsciiCount; ++i) take(kAsciiFirst + i, ascii[size_t(i)]);
    for (int i = 0; i < kLatinCount; ++i) take(kLatinFirst + i, latin[size_t(i)]);

    const size_t pairsOfSet = size_t(impl->slots) * size_t(impl->slots);
    impl->kerning = std::make_unique<std::atomic<float>[]>(pairsOfSet);
    // A font with only the old kerning table lists its pairs: read them all at once rather
    // than looking up every pair of the set (the page's font is cut down to that table).
    const int pairs = impl->info.gpos ? 0 : stbtt_GetKerningTableLength(&impl->info);
    if (pairs > 0) {
        std::vector<int> slotOfGlyph(size_t(impl->info.numGlyphs), -1);
        for (int c = 0; c < 256; ++c)
            if (impl->present[size_t(c)]) {
                const Glyph& g = impl->glyphs[size_t(c)];
                if (g.glyphIndex >= 0 && g.glyphIndex < impl->info.numGlyphs) slotOfGlyph[size_t(g.glyphIndex)] = g.slot;
            }
        std::vector<stbtt_kerningentry> table(static_cast<size_t>(pairs));
        const int got = stbtt_GetKerningTable(&impl->info, table.data(), pairs);
        for (int i = 0; i < got; ++i) {
            const stbtt_kerningentry& e = table[size_t(i)];
            if (e.glyph1 < 0 || e.glyph2 < 0 || e.glyph1 >= impl->info.numGlyphs || e.glyph2 >= impl->info.numGlyphs) continue;
            const int a = slotOfGlyph[size_t(e.glyph1)], b = slotOfGlyph[size_t(e.glyph2)];
            if (a >= 0 && b >= 0) impl->kerning[size_t(a) * size_t(impl->slots) + size_t(b)] = float(e.advance) * impl->scale;
        }
    } else {
        // A font with positioning tables (the desktop's DejaVu) is asked pair by pair as text
        // meets them: the whole set's 36 000 pairs were a third of a window's font loading.
        for (size_t i = 0; i < pairsOfSet; ++i) impl->kerning[i].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    }

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
    font->ascent_ = float(ascent) * impl->scale;
    font->descent_ = -float(descent) * impl->scale;
    font->lineGap_ = float(gap) * impl->scale;

    s.coverage.reset();
    font->atlas_ = Textures::Create(std::move(s.atlas), "font atlas", true, /*mipmaps=*/true, /*whiteCoverage=*/true);
    return font;
}

std::shared_ptr<Font> Font::LoadFromMemory(std::vector<unsigned char> data, float pixelHeight, std::string* error) {
    std::unique_ptr<FontBaking> bake = FontBaking::Begin(std::move(data), pixelHeight, error);
    if (!bake) return nullptr;
    bake->Step(std::numeric_limits<int>::max());
    return bake->Finish();
}

std::shared_ptr<Font> Font::Load(const std::string& path, float pixelHeight, std::string* error) {
    // Read with stdio: a file stream would bring the locale machinery into the browser build,
    // which links this loader without ever calling it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) {
        if (error) *error = "font: cannot open " + path;
        return nullptr;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[1 << 14];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) data.insert(data.end(), chunk, chunk + n);
    if (std::ferror(in.get())) {
        if (error) *error = "font: cannot read " + path;
        return nullptr;
    }
    std::string why;
    auto font = LoadFromMemory(std::move(data), pixelHeight, &why);
    if (!font && error) *error = why + " (" + path + ")";
    return font;
}

std::vector<std::string> Font::DefaultPaths() {
    std::vector<std::string> paths;
#ifdef VANTREL_FONT_PATH
    paths.emplace_back(VANTREL_FONT_PATH);
#endif
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) paths.push_back((exe.parent_path() / "assets" / kFontFile).string());
    paths.push_back(std::string("/usr/share/fonts/truetype/dejavu/") + kFontFile);
    return paths;
}

std::shared_ptr<Font> Font::LoadDefault(float pixelHeight, std::string* error) {
    std::string looked;
    for (const std::string& path : DefaultPaths()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            looked += (looked.empty() ? "" : ", ") + path;
            continue;
        }
        return Load(path, pixelHeight, error);
    }
    if (error) *error = std::string("font: ") + kFontFile + " not found (looked in " + looked + ")";
    return nullptr;
}

bool Font::HasGlyph(char32_t cp) const { return cp < 256 && impl_->present[cp]; }

const Font::Glyph* Font::Find(char32_t cp) const {
    if (cp < 256 && impl_->present[cp]) return &impl_->glyphs[cp];
    return impl_->present[size_t('?')] ? &impl_->glyphs[size_t('?')] : nullptr;
}

float Font::Kerning(const Glyph* left, const Glyph* right) const {
    if (!left || !right) return 0;
    // Any thread may ask; two asking at once both store the same value.
    std::atomic<float>& pair = impl_->kerning[size_t(left->slot) * size_t(impl_->slots) + size_t(right->slot)];
    float k = pair.load(std::memory_order_relaxed);
    if (std::isnan(k)) {
        k = float(stbtt_GetGlyphKernAdvance(&impl_->info, left->glyphIndex, right->glyphIndex)) * impl_->scale;
        pair.store(k, std::memory_order_relaxed);
    }
    return k;
}

float Font::LineWidth(std::u32string_view line) const {
    float pen = 0;
    const Glyph* prev = nullptr;
    for (char32_t cp : line) {
        const Glyph* g = Find(cp);
        if (!g) continue;
        pen += Kerning(prev, g) + g->packed.xadvance;
        prev = g;
    }
    return pen;
}

namespace {

std::vector<std::u32string_view> SplitLines(const std::u32string& text) {
    std::vector<std::u32string_view> lines;
    std::u32string_view rest(text);
    for (;;) {
        size_t nl = rest.find(U'\n');
        lines.push_back(rest.substr(0, nl));
        if (nl == std::u32string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace

float Font::MeasureWidth(std::string_view utf8, float scale) const {
    std::u32string text = DecodeUtf8(utf8);
    float widest = 0;
    for (auto line : SplitLines(text)) widest = std::max(widest, LineWidth(line));
    return widest * scale;
}

Vec2 Font::Measure(std::string_view utf8, const TextStyle& style) const {
    RectF b = Bounds(utf8, style);
    return {MeasureWidth(utf8, style.scale), b.h};
}

namespace {

struct BlockMetrics {
    float pitch;      // baseline to baseline, baked pixels
    float shift;      // added to every baseline so the anchor lands at 0
    float top, bottom;  // block extent after the shift, y-up
};

BlockMetrics Block(int lines, float ascent, float descent, float lineHeight, const TextStyle& style) {
    BlockMetrics m{};
    m.pitch = lineHeight * style.lineSpacing;
    float top = ascent, bottom = -(float(lines - 1) * m.pitch + descent);
    switch (style.anchor) {
        case TextAnchor::Baseline: m.shift = 0; break;
        case TextAnchor::Top: m.shift = -top; break;
        case TextAnchor::Bottom: m.shift = -bottom; break;
        case TextAnchor::Middle: m.shift = -(top + bottom) / 2; break;
    }
    m.top = top + m.shift;
    m.bottom = bottom + m.shift;
    return m;
}

float LineStart(float width, TextAlign align) {
    return align == TextAlign::Left ? 0 : align == TextAlign::Center ? -width / 2 : -width;
}

}  // namespace

RectF Font::Bounds(std::string_view utf8, const TextStyle& style) const {
    std::u32string text = DecodeUtf8(utf8);
    auto lines = SplitLines(text);
    BlockMetrics m = Block(int(lines.size()), ascent_, descent_, LineHeight(), style);
    float x0 = 0, x1 = 0;
    bool first = true;
    for (auto line : lines) {
        float w = LineWidth(line);
        float s = LineStart(w, style.align);
        x0 = first ? s : std::min(x0, s);
        x1 = first ? s + w : std::max(x1, s + w);
        first = false;
    }
    float k = style.scale;
    return {x0 * k, m.bottom * k, (x1 - x0) * k, (m.top - m.bottom) * k};
}

std::vector<GlyphQuad> Font::Layout(std::string_view utf8, const TextStyle& style) const {
    std::vector<GlyphQuad> quads;
    Layout(utf8, style, quads);
    return quads;
}

float Font::LineWidthUtf8(std::string_view line) const {
    float pen = 0;
    const Glyph* prev = nullptr;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = Find(NextCodepoint(line, i));
        if (!g) continue;
        pen += Kerning(prev, g) + g->packed.xadvance;
        prev = g;
    }
    return pen;
}

void Font::Layout(std::string_view utf8, const TextStyle& style, std::vector<GlyphQuad>& quads) const {
    // Decoded as it goes, so laying out allocates nothing once `quads` has grown: a '\n' byte
    // is never part of a longer UTF-8 sequence, so lines split on bytes.
    quads.clear();
    // A glyph takes a byte at least: room for the whole text at once, and for a short line of
    // it at the first layout, so that a counter gaining a digit does not grow it again.
    constexpr size_t kShortText = 32;
    if (quads.capacity() < utf8.size()) quads.reserve(std::max(utf8.size(), 2 * quads.capacity()));
    if (quads.capacity() < kShortText) quads.reserve(kShortText);
    const int lines = 1 + int(std::count(utf8.begin(), utf8.end(), '\n'));
    BlockMetrics m = Block(lines, ascent_, descent_, LineHeight(), style);
    float aw = float(atlas_->Width()), ah = float(atlas_->Height());
    float k = style.scale;
    std::string_view rest = utf8;
    for (int li = 0; li < lines; ++li) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        float baseline = m.shift - float(li) * m.pitch;
        float pen = LineStart(LineWidthUtf8(line), style.align);
        const Glyph* prev = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = Find(NextCodepoint(line, i));
            if (!g) continue;
            pen += Kerning(prev, g);
            const stbtt_packedchar& p = g->packed;
            if (p.x1 > p.x0 && p.y1 > p.y0) {
                GlyphQuad q;
                q.local = {(pen + p.xoff) * k, (baseline - p.yoff2) * k, (p.xoff2 - p.xoff) * k, (p.yoff2 - p.yoff) * k};
                q.uv = {p.x0 / aw, p.y0 / ah, (p.x1 - p.x0) / aw, (p.y1 - p.y0) / ah};
                quads.push_back(q);
            }
            pen += p.xadvance;
            prev = g;
        }
    }
}

}  // namespace vt
