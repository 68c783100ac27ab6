#pragma once
// 8-bit grey images on disk: binary PGM (P5) and PNG (read: 8-bit grey, grey+alpha, RGB, RGBA,
// not interlaced; written: grey or RGB).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::video {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top line first
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // r, g, b per pixel
};

std::optional<GreyImage> ParsePgm(const std::string& bytes);
std::string EncodePgm(const GreyImage& image);
std::optional<GreyImage> ParsePng(const std::string& bytes);
std::string EncodePng(const GreyImage& image);
std::string EncodePng(const RgbImage& image);

// By content: PNG signature, else PGM. Only a regular file is read; error (when given) says why
// nothing came back.
std::optional<GreyImage> ReadGreyImage(const std::string& path, std::string* error = nullptr);

// The field the tracker sees in a stored image at most 768 pixels wide, as a 768 x 288 field:
// an image of more than 288 lines is a frame, whose even lines are its first field; what the
// image does not cover is bright. fieldLines tells how many lines came from the image.
std::vector<std::uint8_t> FirstFieldOf(const GreyImage& image, int* fieldLines = nullptr);

}  // namespace zel::video
