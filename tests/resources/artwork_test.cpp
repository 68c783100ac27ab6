// The windows take these pictures by number and cut the tool-bar strips in 48-pixel steps: a
// missing file or a strip of the wrong width shows as a blank or shifted button.

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

namespace {

struct Picture {
    const char* file;
    std::uint32_t width;
    std::uint32_t height;
};

// Width and height from a PNG file's IHDR chunk; 0 x 0 when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in || !std::equal(kSignature, kSignature + 8, h) || std::string(h + 12, h + 16) != "IHDR")
        return {0, 0};
    auto be = [&](int at) {
        return std::uint32_t(h[at]) << 24 | std::uint32_t(h[at + 1]) << 16 |
               std::uint32_t(h[at + 2]) << 8 | h[at + 3];
    };
    return {be(16), be(20)};
}

class Artwork : public ::testing::TestWithParam<Picture> {};

TEST_P(Artwork, HasItsSize) {
    const Picture& p = GetParam();
    auto [w, h] = PngSize(zel::testing::SourceDir() + "/resources/images/" + p.file);
    EXPECT_EQ(w, p.width) << p.file;
    EXPECT_EQ(h, p.height) << p.file;
}

INSTANTIATE_TEST_SUITE_P(
    Images, Artwork,
    ::testing::Values(Picture{"bitmap123.png", 1280, 1024}, Picture{"bitmap114.png", 360, 200},
                      Picture{"icon135.png", 32, 32}, Picture{"icon136.png", 32, 32},
                      Picture{"icon137.png", 32, 32}, Picture{"icon138.png", 32, 32},
                      Picture{"icon139.png", 32, 32}, Picture{"icon140.png", 32, 32},
                      Picture{"icon141.png", 32, 32}, Picture{"icon140_16.png", 16, 16},
                      Picture{"icon135_16.png", 16, 16}, Picture{"icon141_16.png", 16, 16},
                      // One 48 x 48 image per button, in button order.
                      Picture{"bitmap103.png", 12 * 48, 48}, Picture{"bitmap120.png", 4 * 48, 48},
                      Picture{"bitmap121.png", 2 * 48, 48}, Picture{"bitmap122.png", 5 * 48, 48},
                      Picture{"bitmap124.png", 3 * 48, 48}, Picture{"bitmap154.png", 64, 64},
                      Picture{"bitmap155.png", 64, 64}));

}  // namespace
