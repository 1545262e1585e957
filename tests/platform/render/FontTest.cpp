/*
 * Checks font measuring, text layout, drawn text, UTF-8 decoding, load errors and baking in steps.
 * The fixture loads the default font at size 32 once and shares it through a static reference, so
 * its tests treat it as read-only. The drawing test sends text through a DrawList and the
 * rasteriser, then compares the ink with the box that Bounds gives. The two load tests stand
 * outside the fixture and make their own fonts from a path or from bytes in memory.
 */
#include "platform/render/Font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/Rasterise.h"

namespace vt {
namespace {

// The font is loaded per suite, not per test, so a test that changed it would affect those that
// run after it.
class RenderFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        font_ = Font::LoadDefault(32, &error);
        ASSERT_TRUE(font_) << error;
    }
    static void TearDownTestSuite() { font_.reset(); }
    static FontRef font_;
};
FontRef RenderFont::font_;

TEST_F(RenderFont, MeasuresWithAdvancesAndKerning) {
    const Font& f = *font_;
    EXPECT_GT(f.MeasureWidth("Hello"), f.MeasureWidth("Hi"));
    // The second argument scales advances and kerning alike, so doubling it doubles the width
    // exactly.
    EXPECT_FLOAT_EQ(f.MeasureWidth("Hi", 2), 2 * f.MeasureWidth("Hi"));
    // The longest line sits in the middle, so neither the first line, the last one nor the sum of
    // all three would give this width.
    EXPECT_FLOAT_EQ(f.MeasureWidth("ab\nabcd\nabc"), f.MeasureWidth("abcd"));
    // DejaVu kerns this pair tighter than its two advances.
    EXPECT_LT(f.MeasureWidth("AV"), f.MeasureWidth("A") + f.MeasureWidth("V") - 0.5f);
    EXPECT_GT(f.Ascent(), 0);
    EXPECT_GT(f.Descent(), 0);
    // Two lines are one line step apart from baseline to baseline, plus the ascent above the first
    // and the descent below the last.
    EXPECT_NEAR(f.Measure("a\nb").y, f.LineHeight() + f.Ascent() + f.Descent(), 1e-3f);
}

TEST_F(RenderFont, AlignmentAndAnchorMoveTheBox) {
    const Font& f = *font_;
    float w = f.MeasureWidth("Score");
    // Expected edges relative to the text's origin. With Right and Bottom the box ends at the
    // origin horizontally and stands wholly above it, so its left is -w and its top is ascent plus
    // descent.
    struct Case {
        TextAlign align;
        TextAnchor anchor;
        float left, top;  // y-up
    } cases[] = {
        {TextAlign::Left, TextAnchor::Baseline, 0, f.Ascent()},
        {TextAlign::Center, TextAnchor::Top, -w / 2, 0},
        {TextAlign::Right, TextAnchor::Bottom, -w, f.Ascent() + f.Descent()},
        {TextAlign::Center, TextAnchor::Middle, -w / 2, (f.Ascent() + f.Descent()) / 2},
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.align = c.align;
        style.anchor = c.anchor;
        RectF b = f.Bounds("Score", style);
        EXPECT_NEAR(b.x, c.left, 1e-3f) << int(c.align) << int(c.anchor);
        // With y up, the top edge is y + h, not y.
        EXPECT_NEAR(b.y + b.h, c.top, 1e-3f) << int(c.align) << int(c.anchor);
        // Glyph quads stay near the box (side bearings may overhang by a pixel or two).
        for (const GlyphQuad& q : f.Layout("Score", style)) {
            EXPECT_GE(q.local.x, b.x - 3);
            EXPECT_LE(q.local.Right(), b.Right() + 3);
        }
    }
}

TEST_F(RenderFont, RasterisedTextInksInsideItsBox) {
    const Font& f = *font_;
    TextStyle style;
    style.align = TextAlign::Center;
    style.anchor = TextAnchor::Middle;
    style.color = Color{1, 1, 0, 1};
    // Centred at (100, 30) in a 200x60 y-down target.
    Affine2 xf = Affine2::Translate(100, 30) * Affine2::Scale(1, -1);
    RectF local = f.Bounds("Hello", style);
    // The flip turns the highest local y into the smallest row, so the box starts at 30 - Bottom()
    // and keeps its height.
    RectF box{100 + local.x, 30 - local.Bottom(), local.w, local.h};
    DrawList list;
    list.AddText(f, "Hello", xf, style);
    Image target(200, 60);
    RasteriseDrawList(list, target);
    int inside = 0, outside = 0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            Rgba8 p = target.At(x, y);
            if (p.a == 0) continue;
            EXPECT_EQ(p.b, 0) << "ink takes the text colour";
            // Two pixels of slack allow for soft edges and overhanging glyphs.
            bool in = x >= box.x - 2 && x < box.Right() + 2 && y >= box.y - 2 && y < box.Bottom() + 2;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    // The ink is spread over the box, not piled in one place: both halves carry some.
    int left = 0, right = 0;
    // The text is centred on x = 100, so that column splits it in two. Only pixels more than half
    // opaque count as ink here.
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x)
            if (target.At(x, y).a > 128) (x < 100 ? left : right)++;
    EXPECT_GT(left, 40);
    EXPECT_GT(right, 40);
}

TEST_F(RenderFont, DecodesUtf8AndFallsBack) {
    const Font& f = *font_;
    // C3 A9 decodes as 3 * 64 + 41 = 233, which is U+00E9, and C3 97 as 3 * 64 + 23 = 215, which
    // is U+00D7.
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xC3\x97"), (std::u32string{U'a', U'\u00E9', U'\u00D7'}));
    // A lead byte with nothing after it becomes one replacement character.
    EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string{U'\uFFFD'});
    EXPECT_TRUE(f.HasGlyph(U'\u00E9'));
    EXPECT_EQ(f.Layout("\xC3\xA9").size(), 1u);
    // Outside the baked set: drawn as '?'.
    EXPECT_FLOAT_EQ(f.MeasureWidth("\xE2\x82\xAC"), f.MeasureWidth("?"));
}

TEST(RenderFontLoad, BadFilesGiveOneLineErrors) {
    std::string error;
    EXPECT_FALSE(Font::Load("/nonexistent/dir/font.ttf", 20, &error));
    EXPECT_NE(error.find("/nonexistent/dir/font.ttf"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);

    auto path = std::filesystem::temp_directory_path() / "vantrel_not_a_font.ttf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    error.clear();
    EXPECT_FALSE(Font::Load(path.string(), 20, &error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    std::filesystem::remove(path);
}

// A page bakes its font a few glyphs per task; whatever the steps, it is the font baked at once.
TEST(RenderFontLoad, AFontBakedInStepsIsTheFontBakedAtOnce) {
    std::vector<unsigned char> data;
    for (const std::string& path : Font::DefaultPaths())
        if (std::ifstream in{path, std::ios::binary}) {
            data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            break;
        }
    ASSERT_FALSE(data.empty());
    const FontRef whole = Font::LoadFromMemory(data, 40);
    ASSERT_TRUE(whole);
    // A GPU backend keeps a white-coverage texture's alpha alone (the browser's uploads
    // luminance-alpha), so its texels must all be white.
    ASSERT_TRUE(whole->Atlas()->whiteCoverage);
    for (const Rgba8& p : whole->Atlas()->Pixels().pixels)
        ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << int(p.r) << " " << int(p.g) << " " << int(p.b);
    // Covers a kerned pair, a line break and three characters that take two bytes each, so layout
    // is compared beyond plain ASCII.
    const std::string text = "Vantrel: AV To\nLEVEL 12 \xc3\xa9\xc3\x97\xc2\xb0";
    for (int step : {1, 7, 95, 96, 1000}) {
        auto bake = FontBaking::Begin(data, 40);
        ASSERT_TRUE(bake);
        // Starts at one because the loop body does not run for the call to Step that returns true.
        int steps = 1;
        while (!bake->Step(step)) {
            EXPECT_EQ(bake->Finish(), nullptr) << "not before the last glyph";
            ++steps;
        }
        // 191 glyphs, then the atlas 16 rows for a glyph's worth.
        const int work = 191 + (whole->Atlas()->Height() + 15) / 16;
        // Both bounds are divisions rounded up. With step 95 the glyphs alone need (191 + 94) / 95
        // = 3 calls. An atlas 256 rows high would add 16 units of work, and one spare call is
        // allowed on top.
        EXPECT_LE(steps, (work + step - 1) / step + 1) << step;
        EXPECT_GE(steps, (191 + step - 1) / step) << step;
        const FontRef parts = bake->Finish();
        ASSERT_TRUE(parts);
        EXPECT_EQ(bake->Finish(), nullptr) << "handed out once";
        EXPECT_TRUE(parts->Atlas()->Pixels().pixels == whole->Atlas()->Pixels().pixels) << step;
        EXPECT_TRUE(parts->Atlas()->whiteCoverage) << step;
        // The pixels already match here, so this checks the placing data: same quads, same texture
        // coordinates, in the same order.
        const auto a = parts->Layout(text), b = whole->Layout(text);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].local, b[i].local) << step << " " << i;
            EXPECT_EQ(a[i].uv, b[i].uv) << step << " " << i;
        }
    }
    std::string error;
    EXPECT_EQ(FontBaking::Begin(std::vector<unsigned char>(100, 'x'), 40, &error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

}  // namespace
}  // namespace vt
