#include "video/imagefile.h"

#include "platform/files.h"

#include <zlib.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zel::video {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

void PutBe32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

std::string EncodePngRaw(int width, int height, int colourType, int channels,
                         const std::uint8_t* pixels) {
    std::string raw;
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    raw.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(pixels + y * stride), stride);
    }
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    z.resize(len);
    std::string out(reinterpret_cast<const char*>(kPngSignature), 8);
    std::string ihdr;
    PutBe32(ihdr, static_cast<std::uint32_t>(width));
    PutBe32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += static_cast<char>(8);
    ihdr += static_cast<char>(colourType);
    ihdr += std::string(3, '\0');
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

std::optional<GreyImage> ParsePgm(const std::string& bytes) {
    std::size_t pos = 0;
    auto token = [&]() -> std::optional<long> {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
        long v = 0;
        std::size_t start = pos;
        while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) &&
               v < 100000)
            v = v * 10 + (bytes[pos++] - '0');
        if (pos == start) return std::nullopt;
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') return std::nullopt;
    pos = 2;
    const auto w = token(), h = token(), max = token();
    if (!w || !h || !max || *w <= 0 || *h <= 0 || *w > 8192 || *h > 8192 || *max != 255)
        return std::nullopt;
    ++pos;  // the single blank after the maximum
    const std::size_t n = static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h);
    if (pos + n > bytes.size()) return std::nullopt;
    GreyImage img;
    img.width = static_cast<int>(*w);
    img.height = static_cast<int>(*h);
    img.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return img;
}

std::string EncodePgm(const GreyImage& image) {
    std::string out =
        "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    return out;
}

std::optional<GreyImage> ParsePng(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 8 || std::memcmp(p, kPngSignature, 8) != 0) return std::nullopt;
    std::size_t pos = 8;
    std::uint32_t width = 0, height = 0;
    int depth = 0, colour = -1, interlace = 0;
    std::string idat;
    while (pos + 12 <= bytes.size()) {
        const std::uint32_t len = Be32(p + pos);
        if (len > bytes.size() - pos - 12) return std::nullopt;
        const std::string type(bytes.data() + pos + 4, 4);
        const unsigned char* data = p + pos + 8;
        if (type == "IHDR" && len >= 13) {
            width = Be32(data);
            height = Be32(data + 4);
            depth = data[8];
            colour = data[9];
            interlace = data[12];
        } else if (type == "IDAT") {
            idat.append(reinterpret_cast<const char*>(data), len);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + len;
    }
    int channels = 0;
    switch (colour) {
        case 0:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return std::nullopt;
    }
    if (depth != 8 || interlace != 0 || width == 0 || height == 0 || width > 8192 || height > 8192)
        return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // zlib's deflate compresses at most about 1032 to 1: compressed data that cannot hold the
    // image is refused before its buffer is allocated.
    if ((stride + 1) * height / 1032 > idat.size() + 64) return std::nullopt;
    std::string raw((stride + 1) * height, '\0');
    uLongf rawLen = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen,
                   reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        rawLen != raw.size())
        return std::nullopt;
    std::vector<std::uint8_t> cur(stride), prev(stride, 0);
    GreyImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(raw.data()) + y * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(channels) ? cur[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
            int v = line[1 + i];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += Paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
            }
            cur[i] = static_cast<std::uint8_t>(v);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* px = cur.data() + x * channels;
            int grey = px[0];
            if (channels >= 3) grey = (px[0] * 299 + px[1] * 587 + px[2] * 114 + 500) / 1000;
            img.pixels[y * width + x] = static_cast<std::uint8_t>(grey);
        }
        prev.swap(cur);
    }
    return img;
}

std::string EncodePng(const GreyImage& image) {
    return EncodePngRaw(image.width, image.height, 0, 1, image.pixels.data());
}

std::string EncodePng(const RgbImage& image) {
    return EncodePngRaw(image.width, image.height, 2, 3, image.pixels.data());
}

std::optional<GreyImage> ReadGreyImage(const std::string& path, std::string* error) {
    platform::FileContents file = platform::ReadRegularFile(path);
    if (file.result != platform::FileResult::Ok) {
        if (error) *error = platform::DescribeFileResult(file.result);
        return std::nullopt;
    }
    const std::optional<std::string> bytes = std::move(file.data);
    const bool png = bytes->size() >= 8 && std::memcmp(bytes->data(), kPngSignature, 8) == 0;
    std::optional<GreyImage> img = png ? ParsePng(*bytes) : ParsePgm(*bytes);
    if (!img && error)
        *error = png ? "not an 8-bit PNG image we read (grey, grey and alpha, RGB or RGBA, not "
                       "interlaced)"
                     : "not a binary PGM image (P5, 8 bits)";
    return img;
}

std::vector<std::uint8_t> FirstFieldOf(const GreyImage& image, int* fieldLines) {
    constexpr int kWidth = 768, kLines = 288;
    const bool frame = image.height > kLines;
    const int lines = std::min(frame ? (image.height + 1) / 2 : image.height, kLines);
    const int width = std::min(image.width, kWidth);
    std::vector<std::uint8_t> field(static_cast<std::size_t>(kWidth) * kLines, 255);
    for (int r = 0; r < lines; ++r) {
        const int line = frame ? 2 * r : r;
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(line) * image.width, width,
                    field.begin() + static_cast<std::ptrdiff_t>(r) * kWidth);
    }
    if (fieldLines) *fieldLines = frame ? (image.height + 1) / 2 : image.height;
    return field;
}

}  // namespace zel::video
