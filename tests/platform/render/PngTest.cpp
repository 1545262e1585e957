/*
 * Writes an image to a PNG file and reads it back expecting identical pixels, then checks that bad
 * paths and an empty image are refused.
 */
#include "platform/render/Png.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vt {
namespace {

TEST(RenderPng, WritesWhatStbImageReadsBack) {
    Image img(5, 3, Rgba8{10, 20, 30, 255});
    img.At(4, 2) = {200, 100, 50, 128};
    // Fully transparent yet coloured: the comparison of all pixels below would fail if writing or
    // reading dropped the colour under zero alpha.
    img.At(0, 1) = {1, 2, 3, 0};
    auto path = (std::filesystem::temp_directory_path() / "vantrel_png_roundtrip.png").string();
    std::string error;
    ASSERT_TRUE(WritePng(img, path, &error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.At(4, 2), (Rgba8{200, 100, 50, 128}));
    EXPECT_EQ(back.At(2, 0), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(back.pixels, img.pixels);
    std::filesystem::remove(path);
}

TEST(RenderPng, FailuresAreReported) {
    std::string error;
    // The image is valid here, so only the path can make this fail.
    EXPECT_FALSE(WritePng(Image(2, 2), "/nonexistent/dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent/dir/x.png"), std::string::npos);
    EXPECT_FALSE(WritePng(Image(), "/tmp/vantrel_empty.png", &error));
    Image out;
    EXPECT_FALSE(ReadPng("/nonexistent/dir/x.png", out, &error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vt
