// PNG files for screenshots and test pictures, through stb_image_write / stb_image.
#pragma once
#include <string>

#include "platform/render/Image.h"

namespace vt {

// False with a one-line reason in `error` when the image is empty or the file can't be written.
bool WritePng(const Image& image, const std::string& path, std::string* error = nullptr);
// False with a one-line reason when the file is missing or not a readable picture.
bool ReadPng(const std::string& path, Image& out, std::string* error = nullptr);

}  // namespace vt
