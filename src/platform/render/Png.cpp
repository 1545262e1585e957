/*
 * Carries RGBA8 pictures to and from PNG files through the stb coders, four bytes a pixel in both
 * directions whatever the file itself holds. Both functions return false on failure and fill in
 * the reason only if the caller passed a string for it.
 */
#include "platform/render/Png.h"

#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
// The reader stays private to this file so nobody else's copy of stb_image can clash with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vt {

static_assert(sizeof(Rgba8) == 4, "Rgba8 must be tightly packed for the PNG coder");

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    // The coder reads width * height * 4 bytes straight from the vector, so a picture whose size
    // fields disagree with its pixel count would be read out of bounds.
    if (image.Empty() || image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        if (error) *error = "png: nothing to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        if (error) *error = "png: cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image& out, std::string* error) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = "png: cannot read " + path + " (" + stbi_failure_reason() + ")";
        return false;
    }
    // Replaced only once decoding has succeeded, so a failed read leaves the caller's picture as
    // it was.
    out = Image(w, h);
    std::memcpy(out.pixels.data(), data, size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace vt
