// A TrueType font baked into a glyph atlas at one pixel height (ASCII and Latin-1), with
// measuring and layout into glyph quads. Layout space is y-up with the origin at the
// anchor chosen by the alignment; one unit is one baked pixel times TextStyle::scale.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Affine2.h"
#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"

namespace vt {

enum class TextAlign : uint8_t { Left, Center, Right };
// Which height of the text block sits at the origin.
enum class TextAnchor : uint8_t { Baseline, Top, Middle, Bottom };

struct TextStyle {
    Color color = Color::White();
    float scale = 1;  // layout units per baked pixel
    TextAlign align = TextAlign::Left;
    TextAnchor anchor = TextAnchor::Baseline;
    float lineSpacing = 1;  // multiple of the font's line height
    BlendMode blend = BlendMode::Alpha;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null with a one-line reason in `error` when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, float pixelHeight, std::string* error = nullptr);
    static std::shared_ptr<Font> LoadFromMemory(std::vector<unsigned char> data, float pixelHeight,
                                                std::string* error = nullptr);
    // The game's font: VANTREL_FONT_PATH, then <exe dir>/assets, then the system's DejaVu.
    static std::shared_ptr<Font> LoadDefault(float pixelHeight, std::string* error = nullptr);
    static std::vector<std::string> DefaultPaths();

    float PixelHeight() const { return pixelHeight_; }
    float Ascent() const { return ascent_; }    // above the baseline, positive
    float Descent() const { return descent_; }  // below the baseline, positive
    float LineHeight() const { return ascent_ + descent_ + lineGap_; }
    const TextureRef& Atlas() const { return atlas_; }
    bool HasGlyph(char32_t codepoint) const;

    // Advance width (with kerning) of the widest line, times `scale`.
    float MeasureWidth(std::string_view utf8, float scale = 1) const;
    // Width as above; height = lines * line height * spacing (the last without its gap).
    Vec2 Measure(std::string_view utf8, const TextStyle& style = {}) const;
    // The box the layout occupies in layout space (from ascent of the first line to
    // descent of the last), for hit areas and tests.
    RectF Bounds(std::string_view utf8, const TextStyle& style = {}) const;
    std::vector<GlyphQuad> Layout(std::string_view utf8, const TextStyle& style = {}) const;
    // The same into `out` (cleared first), allocating nothing once `out` has the room.
    void Layout(std::string_view utf8, const TextStyle& style, std::vector<GlyphQuad>& out) const;

private:
    friend class FontBaking;
    Font() = default;
    struct Impl;
    struct Glyph;
    const Glyph* Find(char32_t codepoint) const;
    float Kerning(const Glyph* left, const Glyph* right) const;
    float LineWidth(std::u32string_view line) const;
    float LineWidthUtf8(std::string_view line) const;

    std::unique_ptr<Impl> impl_;
    float pixelHeight_ = 0;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    TextureRef atlas_;
};

using FontRef = std::shared_ptr<Font>;

// A font baked a few glyphs at a time, for a front end that must not stop for the whole bake:
// it calls Step between frames. Font::LoadFromMemory is the same bake in one go, and a font
// baked in steps is the same font.
class FontBaking {
public:
    // Null with a one-line reason in `error` when the data is not a font or will not fit.
    static std::unique_ptr<FontBaking> Begin(std::vector<unsigned char> data, float pixelHeight,
                                             std::string* error = nullptr);
    ~FontBaking();
    FontBaking(const FontBaking&) = delete;
    FontBaking& operator=(const FontBaking&) = delete;
    // Does about as much work as rendering `glyphs` glyphs (rendering them, then filling the
    // atlas, 16 rows for a glyph; the first step only clears the atlas's coverage, unless it
    // is asked for the whole set); true once the font is ready.
    bool Step(int glyphs);
    // The font, once Step has returned true; null before (and after it was handed out).
    std::shared_ptr<Font> Finish();

private:
    FontBaking();
    struct State;
    std::unique_ptr<State> s_;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace vt
